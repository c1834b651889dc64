#pragma once
namespace refit {
class TypeRegistry;
// Registers the video segment player (and the engine's video player it plays on).
void registerInfoVideo(TypeRegistry& registry);
} // namespace refit
