#include "explode/preview/PreviewFraming.h"

#include "explode/preview/PreviewTest.h"
#include "platform/render/Graphics.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"

#include <fmt/format.h>

#include <array>
#include <memory>

namespace refit::test {
namespace {

// A flake the preview must frame: a flat box, 0.4 long, 0.2 wide, 0.04 thick, authored tilted
// in its own space by `tilt`; its first index range is the outer face (the +thickness side
// before the tilt), the second the other five.
std::shared_ptr<Mesh> flake(const Quat& tilt) {
    auto mesh = std::make_shared<Mesh>();
    const Vec3 half(0.2f, 0.1f, 0.02f);
    auto face = [&](Vec3 n, Vec3 u) {
        const Vec3 v = glm::cross(n, u);
        const Vec3 c = n * half, du = u * half, dv = v * half;
        const auto first = static_cast<std::uint32_t>(mesh->positions.size());
        for (Vec3 p : {c - du - dv, c + du - dv, c + du + dv, c - du + dv})
            mesh->positions.push_back(tilt * p);
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            mesh->indices.push_back(first + i);
    };
    face({0, 0, 1}, {1, 0, 0});
    face({0, 0, -1}, {1, 0, 0});
    face({1, 0, 0}, {0, 1, 0});
    face({-1, 0, 0}, {0, 1, 0});
    face({0, 1, 0}, {0, 0, 1});
    face({0, -1, 0}, {0, 0, 1});
    mesh->subMeshes = {{0, 6}, {6, 30}};
    mesh->changed();
    return mesh;
}

class PreviewFramingTest : public PreviewTest {
protected:
    PreviewFramingTest() {
        lens = cameraObject->find("Lens");
        framing = &lens->addComponent<PreviewFraming>();
        framing->preview = *preview;
    }
    SceneObject& piece(const std::string& name, const Quat& tilt) {
        auto& o = createObject(name);
        o.setPosition({0.3f, -0.2f, 0.1f});
        o.addComponent<MeshFilter>().mesh = flake(tilt);
        return o;
    }
    // The screen box of the copy's corners, as shares of the screen (x, y from the bottom left).
    std::pair<Vec2, Vec2> screenBox(const SceneObject& copy) const {
        const Camera& cam = *lens->getComponent<Camera>();
        const Mesh& mesh = *copy.getComponent<MeshFilter>()->mesh;
        const Vec2 screen(Graphics::of(*world).screenWidth(), Graphics::of(*world).screenHeight());
        Vec2 lo(1e9f), hi(-1e9f);
        for (const Vec3& p : mesh.positions) {
            Vec3 s = cam.worldToScreenPoint(Vec3(copy.localToWorld() * Vec4(p, 1)));
            lo = glm::min(lo, Vec2(s) / screen);
            hi = glm::max(hi, Vec2(s) / screen);
        }
        return {lo, hi};
    }
    SceneObject* lens = nullptr;
    PreviewFraming* framing = nullptr;
};

TEST_F(PreviewFramingTest, TheOuterFaceFacesTheCameraLongSideAcrossFillingItsShareCentred) {
    struct Case {
        const char* name;
        Vec3 tiltDegrees; // of the flake in its own space
        int width, height;
    };
    const Case cases[] = {
        {"edge-on, landscape", {90, 0, 0}, 1280, 720},
        {"tilted all ways, landscape", {35, 70, -20}, 1280, 720},
        {"outer face away, portrait", {0, 180, 30}, 720, 1280},
        {"standing on its end, 4:3", {0, 0, 90}, 1024, 768},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graphics::of(*world).setScreenSize(c.width, c.height);
        const Quat tilt = quatFromEuler(c.tiltDegrees);
        // Each case replaces the copy shown, as the exhibit does piece after piece.
        preview->InstantiatePreview(piece(fmt::format("Flake {}", n++), tilt));
        step(Dt);
        SceneObject& copy = *preview->shown();

        // The preview's own placement stands: the copy at the origin, where its drags turn it.
        EXPECT_LT(glm::length(copy.position()), 1e-6f);
        const Vec3 outer = copy.rotation() * (tilt * Vec3(0, 0, 1));
        const Vec3 along = copy.rotation() * (tilt * Vec3(1, 0, 0));
        EXPECT_GT(glm::dot(outer, Vec3(0, 0, -1)), 0.999f) << "the outer face looks away";
        EXPECT_GT(std::abs(along.x), 0.999f) << "the long side is not across";

        auto [lo, hi] = screenBox(copy);
        EXPECT_NEAR(std::max(hi.x - lo.x, hi.y - lo.y), framing->fill, 0.01f);
        EXPECT_NEAR((lo.x + hi.x) / 2, 0.5f, 0.01f);
        EXPECT_NEAR((lo.y + hi.y) / 2, 0.5f, 0.01f);
    }
}

TEST_F(PreviewFramingTest, ACopyIsFramedOnceSoTheVisitorsTurnsStay) {
    preview->InstantiatePreview(piece("Flake", quatFromEuler({90, 0, 0})));
    step(Dt);
    SceneObject& copy = *preview->shown();
    const Quat turned = glm::angleAxis(glm::radians(40.0f), Vec3(0, 1, 0)) * copy.rotation();
    copy.setRotation(turned);
    step(Dt);
    step(Dt);
    EXPECT_EQ(copy.rotation(), turned);

    // Closed and opened again on the same piece: framed afresh.
    preview->Delete();
    step(Dt);
    preview->InstantiatePreview(*world->findObject("Flake"));
    step(Dt);
    EXPECT_GT(glm::dot(preview->shown()->rotation() * (quatFromEuler({90, 0, 0}) * Vec3(0, 0, 1)),
                       Vec3(0, 0, -1)),
              0.999f);
}

} // namespace
} // namespace refit::test
