#include "flow/CameraFocusMode.h"

namespace refit {

void CameraFocusMode::bind(TypeBuilder<CameraFocusMode>& t) {
    t.enumeration<FocusMode>({{"Normal", FocusMode::Normal},
                              {"TriggerAuto", FocusMode::TriggerAuto},
                              {"ContinuousAuto", FocusMode::ContinuousAuto},
                              {"Infinity", FocusMode::Infinity},
                              {"Macro", FocusMode::Macro}})
        .field("focusMode", &CameraFocusMode::focusMode);
}

void CameraFocusMode::onFirstFrame() {
    // Kept for the component's life; the owner keeps them from reaching it once destroyed.
    ArSession& session = ArSession::of(world());
    session.started.add([this] { OnArEngineStarted(); }, this, "CameraFocusMode.OnArEngineStarted");
    session.paused.add([this](bool paused) { OnPaused(paused); }, this, "CameraFocusMode.OnPaused");
}

void CameraFocusMode::OnArEngineStarted() {
    // The device's answer is not looked at: one that refuses the mode keeps its own.
    ArSession::of(world()).cameraDevice().setFocusMode(focusMode);
}

void CameraFocusMode::OnPaused(bool paused) {
    if (!paused)
        ArSession::of(world()).cameraDevice().setFocusMode(focusMode);
}

} // namespace refit
