#pragma once
// The interface between the engine and a graphics backend. There is one device
// per process (the OpenGL backend installs itself when its context is made);
// without one, rendering calls do nothing, so that components run headless in
// tests that draw nothing.

#include "platform/math/Types.h"

#include <string>

namespace refit {

class Camera;
class Material;
class RenderImage;
class Shader;
class Texture;
class World;

class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    // The device of the process; nullptr when none is installed.
    static RenderDevice* current();
    static void setCurrent(RenderDevice* device);

    // Allocates image memory now.
    virtual void allocate(RenderImage& image) = 0;
    // Draws one camera now, into its target image or its world's screen;
    // replacement, when given, overrides the camera's own replacement shader for
    // this rendering.
    virtual void renderCamera(Camera& camera, const Shader* replacement,
                              const std::string& replacementTag) = 0;
    // Draws source into destination (nullptr: the world's screen) through the
    // material's pass
    // (-1: all passes); without a material, a plain scaled copy.
    virtual void blit(World& world, Texture& source, RenderImage* destination,
                      const Material* material, int pass) = 0;
    // Clears the world's current render target.
    virtual void clear(World& world, RenderImage* target, bool depth, bool color,
                       const Rgba& value) = 0;
};

} // namespace refit
