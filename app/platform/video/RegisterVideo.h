#pragma once
namespace refit {
class TypeRegistry;
// Registers the video player.
void registerVideo(TypeRegistry& registry);
} // namespace refit
