/*
 * Keeps the process's device pointer in a function-local static, null until setCurrent stores one;
 * the device is not owned here.
 */
#include "platform/render/RenderDevice.h"

namespace refit {

namespace {
RenderDevice*& currentDevice() {
    static RenderDevice* device = nullptr;
    return device;
}
} // namespace

RenderDevice* RenderDevice::current() {
    return currentDevice();
}
void RenderDevice::setCurrent(RenderDevice* device) {
    currentDevice() = device;
}

} // namespace refit
