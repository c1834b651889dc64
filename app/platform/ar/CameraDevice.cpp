/*
 * Stores a requested focus mode only after finding it in supported_.
 */
#include "platform/ar/CameraDevice.h"

namespace refit {

bool CameraDevice::setFocusMode(FocusMode mode) {
    if (!supported_.count(mode))
        return false;
    mode_ = mode;
    return true;
}

} // namespace refit
