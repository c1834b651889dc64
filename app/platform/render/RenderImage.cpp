/*
 * Keeps a render image's size and sample count within valid limits and ties its device memory to
 * create() and release(), the current device doing the allocation.
 */
#include "platform/render/RenderImage.h"

#include "platform/render/RenderDevice.h"

#include <algorithm>

namespace refit {

namespace {
// Rounds down: 6 gives 4, 3 gives 2, and zero or a negative count gives 1.
int validSamples(int samples) {
    if (samples >= 8)
        return 8;
    if (samples >= 4)
        return 4;
    if (samples >= 2)
        return 2;
    return 1;
}
} // namespace

RenderImage::RenderImage(const RenderImageDesc& desc) : desc_(desc) {
    desc_.width = std::max(1, desc.width);
    desc_.height = std::max(1, desc.height);
    desc_.antiAliasing = validSamples(desc.antiAliasing);
    setSizeWithoutPixels(desc_.width, desc_.height);
}

RenderImage::~RenderImage() = default;

void RenderImage::setAntiAliasing(int samples) {
    int s = validSamples(samples);
    if (s == desc_.antiAliasing)
        return;
    // The allocated image has the old sample count, so it is dropped and a later create()
    // allocates with the new one.
    release();
    desc_.antiAliasing = s;
}

bool RenderImage::create() {
    if (!device_)
        if (auto* device = RenderDevice::current())
            device->allocate(*this);
    return device_ != nullptr;
}

void RenderImage::release() {
    device_.reset();
}

} // namespace refit
