#include "render/RenderFixture.h"

#include "RegisterAll.h"
#include "cutaway/PlaneCutView.h"
#include "platform/ar/Tracking.h"
#include "platform/ui/Toggle.h"

#include <cstdlib>
#include <filesystem>

namespace refit::test {

// The exhibit scene rendered headless with its cutaway: the pieces the sphere touches vanish
// from the picture and come back when it leaves.
class CutawayImageTest : public RenderTest {
protected:
    CutawayImageTest() {
        registerAll();
        Graphics::of(*world).setScreenSize(SceneWidth, SceneHeight);
        world->time().fixedDeltaTime = 0.02f;
        world->loadScene("scenes/exhibit.json");
        // The specimen lies under the image target: it is drawn only once the card is found.
        world->findObject("Image Target")
            ->getComponent<TrackedTarget>()
            ->setStatus(TrackingStatus::Tracked);
        for (int i = 0; i < 3; ++i)
            frame();
        tool = world->findObject("Cutaway Tool");
        volume = world->findObject("Cutaway Tool/Volume");
        view =
            world->findObject("Image Target/Specimen Root/Specimen")->getComponent<PlaneCutView>();
        camera = Camera::main(*world);
    }
    static constexpr int SceneWidth = 480;
    static constexpr int SceneHeight = 270;

    Pixel pixel(int x, int y) const {
        const auto* p =
            pixels.pixels().data() + (static_cast<std::size_t>(y) * pixels.width() + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // The picture of the sphere's square on the screen, as RGB values.
    std::vector<int> patch() const {
        std::vector<int> out;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Pixel p = pixel(x, y);
                out.insert(out.end(), {p.r, p.g, p.b});
            }
        return out;
    }
    static int differing(const std::vector<int>& a, const std::vector<int>& b) {
        int n = 0;
        for (std::size_t i = 0; i + 2 < a.size(); i += 3)
            n += (std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) +
                  std::abs(a[i + 2] - b[i + 2])) > 24;
        return n;
    }
    void place(Vec3 at) {
        tool->setPosition(at);
        for (int i = 0; i < 3; ++i)
            frame(0.02f);
    }
    // The square around where the sphere meets the front of the specimen.
    void aim(Vec3 at, float radius) {
        const float w = static_cast<float>(SceneHeight);
        Vec3 c = camera->worldToScreenPoint(at);
        Vec3 edge = camera->worldToScreenPoint(at + Vec3(radius, 0, 0));
        const int r = static_cast<int>(std::abs(edge.x - c.x) * 0.7f);
        x0 = static_cast<int>(c.x) - r;
        x1 = static_cast<int>(c.x) + r;
        y0 = static_cast<int>(w - c.y) - r;
        y1 = static_cast<int>(w - c.y) + r;
    }

    SceneObject* tool = nullptr;
    SceneObject* volume = nullptr;
    PlaneCutView* view = nullptr;
    Camera* camera = nullptr;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

TEST_F(CutawayImageTest, ThePiecesTheSphereTouchesVanishFromThePictureAndComeBack) {
    const Vec3 front{0, 0.05f, -0.25f};
    aim(front, 0.12f);
    const std::vector<int> whole = patch();
    ASSERT_GT(x1 - x0, 10);

    world->findObject("UI/SliderPanel/Cutaway Toggle")->getComponent<Toggle>()->setIsOn(true);
    ASSERT_TRUE(tool->activeSelf());
    // The sphere's own picture stays out of the comparison.
    volume->getComponent<MeshRenderer>()->setEnabled(false);
    place(front);
    const std::vector<int> cut = patch();
    EXPECT_GT(differing(whole, cut), (x1 - x0) * (y1 - y0) / 4);

    place({0.6f, 0.05f, -0.25f});
    EXPECT_EQ(differing(whole, patch()), 0);

    // With cutting switched off the sphere passes through without hiding anything.
    view->setEnabled(false);
    place(front);
    EXPECT_EQ(differing(whole, patch()), 0);
    view->setEnabled(true);
    place({0.6f, 0.05f, -0.25f});
    EXPECT_TRUE(logTexts(LogLevel::Error).empty())
        << ::testing::PrintToString(logTexts(LogLevel::Error));

    // REFIT_WRITE_DOCS_IMAGE=1 refreshes the picture the README shows.
    if (const char* write = std::getenv("REFIT_WRITE_DOCS_IMAGE"); write && *write == '1') {
        Graphics::of(*world).setScreenSize(960, 540);
        // The card has been in view long enough for the interface to fade in.
        for (int i = 0; i < 40; ++i)
            frame(0.05f);
        volume->getComponent<MeshRenderer>()->setEnabled(true);
        view->SetCuttingDistance(0.18f);
        world->findObject("Image Target/Specimen Root")->setLocalEulerAngles({0, 35, 0});
        place({0.05f, 0.08f, -0.2f});
        std::filesystem::create_directories(std::string(REFIT_SOURCE_DIR) + "/docs/images");
        renderer->savePng(std::string(REFIT_SOURCE_DIR) + "/docs/images/cutaway.png");
    }
}

} // namespace refit::test
