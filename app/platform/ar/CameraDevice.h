#pragma once
// The device camera's focus modes. Setting a mode that the device does not support is refused and
// the previous mode kept.

#include <set>

namespace refit {

enum class FocusMode { Normal = 0, TriggerAuto = 1, ContinuousAuto = 2, Infinity = 3, Macro = 4 };

class CameraDevice {
public:
    FocusMode focusMode() const { return mode_; }
    bool setFocusMode(FocusMode mode);
    void setSupportedModes(std::set<FocusMode> modes) { supported_ = std::move(modes); }
    const std::set<FocusMode>& supportedModes() const { return supported_; }

private:
    FocusMode mode_ = FocusMode::Normal;
    std::set<FocusMode> supported_{FocusMode::Normal, FocusMode::TriggerAuto,
                                   FocusMode::ContinuousAuto, FocusMode::Infinity};
};

} // namespace refit
