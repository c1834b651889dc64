#pragma once
// The headless rendering fixture: a world with the render types registered, the OpenGL
// renderer installed (EGL, software rasterizer), a small screen, and helpers to place lit
// shapes, a camera and to read pixels of the screen back.

#include "support/TestWorld.h"

#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/Material.h"
#include "platform/render/Primitives.h"
#include "platform/render/RegisterRender.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/scene/Reflection.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace refit::test {

struct Pixel {
    int r = 0, g = 0, b = 0, a = 0;
};

// WCAG's relative luminance of an sRGB pixel, and the contrast ratio of two luminances or of two
// pixels: what legibility tests sample texts against their backgrounds with.
inline double luminance(const Pixel& p) {
    auto linear = [](int v) {
        double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p.r) + 0.7152 * linear(p.g) + 0.0722 * linear(p.b);
}
inline double contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}
inline double contrast(const Pixel& a, const Pixel& b) {
    return contrast(luminance(a), luminance(b));
}

class RenderTest : public WorldTest {
protected:
    RenderTest() {
        registerRender(TypeRegistry::instance());
        Graphics::of(*world).setScreenSize(Width, Height);
        renderer = &GlRenderer::install(*world);
    }

    static constexpr int Width = 160;
    static constexpr int Height = 120;

    // A camera at (0, 0, -5) looking along +z, clearing to the given colour.
    Camera& addCamera(const std::string& name = "Main Camera", Rgba background = {0, 0, 0, 1}) {
        auto& o = createObject(name);
        o.setPosition({0, 0, -5});
        auto& cam = o.addComponent<Camera>();
        cam.clearFlags = CameraClearFlags::SolidColor;
        cam.backgroundColor = background;
        cam.isMain = true;
        return cam;
    }

    // An object with a mesh and one material per colour given, on the Refit/Lit shader unless
    // another is named.
    SceneObject& addShape(const std::string& name, std::shared_ptr<Mesh> mesh, Vec3 position,
                          Rgba color, const std::string& shader = "Refit/Lit") {
        auto& o = createObject(name);
        o.setPosition(position);
        o.addComponent<MeshFilter>().mesh = std::move(mesh);
        auto material = std::make_shared<Material>(shader);
        material->setColor(color);
        o.addComponent<MeshRenderer>().setSharedMaterial(material);
        return o;
    }

    // Renders a frame by stepping the world and reads the screen back.
    void frame(float dt = 1.0f / 60.0f) {
        step(dt);
        pixels = renderer->readPixels();
    }

    // x from the left, y from the top.
    Pixel at(int x, int y) const {
        const auto* p =
            pixels.pixels().data() + (static_cast<std::size_t>(y) * pixels.width() + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // The screen point a world point projects to (x from the left, y from the top).
    void project(const Camera& cam, Vec3 world, int& x, int& y) const {
        Vec3 s = cam.worldToScreenPoint(world);
        x = static_cast<int>(s.x);
        y = Height - 1 - static_cast<int>(s.y);
    }

    GlRenderer* renderer = nullptr;
    Texture pixels;
};

} // namespace refit::test
