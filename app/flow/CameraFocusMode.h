#pragma once
// Sets the device camera's focus mode when the AR session has started and on every resume.

#include "platform/ar/Tracking.h"

namespace refit {

class CameraFocusMode : public Component {
    REFIT_TYPE(CameraFocusMode, Component)

public:
    FocusMode focusMode = FocusMode::Normal;

    void onFirstFrame() override;

private:
    void OnArEngineStarted();
    void OnPaused(bool paused);
};

} // namespace refit
