#pragma once
namespace refit {
class TypeRegistry;
// Registers the application-flow components: GameManager, TrackableEvent, CameraFocusMode.
void registerFlow(TypeRegistry& registry);
} // namespace refit
