#pragma once
// The interface between the engine and a graphics backend. There is one device per process (the
// OpenGL backend installs itself when its context is made); without one, rendering calls do
// nothing, so that components run headless in tests that draw nothing. A device allocates
// images, executes frame plans and reads pixels back; what to draw is the FramePlanner's.

#include <cstdint>
#include <vector>

namespace refit {

class RenderImage;
struct FramePlan;

class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    // The device of the process; nullptr when none is installed.
    static RenderDevice* current();
    static void setCurrent(RenderDevice* device);

    // Allocates image memory now.
    virtual void allocate(RenderImage& image) = 0;
    // Executes the plan's passes in order, now.
    virtual void execute(const FramePlan& plan) = 0;
    // The pixels of an image, RGBA, rows from the top, into `pixels` (resized to fit; a buffer
    // kept from frame to frame is filled in place).
    virtual void readPixels(RenderImage& image, std::vector<std::uint8_t>& pixels) = 0;
    std::vector<std::uint8_t> readPixels(RenderImage& image) {
        std::vector<std::uint8_t> pixels;
        readPixels(image, pixels);
        return pixels;
    }
};

} // namespace refit
