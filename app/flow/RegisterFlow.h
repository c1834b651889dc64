#pragma once
namespace refit {
class TypeRegistry;
// Registers the application-flow components: GameManager, TrackableEvent, CameraFocusMode,
// LanguageSwitch.
void registerFlow(TypeRegistry& registry);
} // namespace refit
