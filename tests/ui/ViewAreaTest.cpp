// Keeping the main view clear of the interface: the largest free rectangle, the choice between
// the whole screen and a framed view, and the component that reads the interface and eases the
// camera there.

#include "ui/UiFixture.h"

#include "platform/render/Camera.h"
#include "platform/render/RegisterRender.h"
#include "platform/ui/toolkit/CanvasGroup.h"
#include "platform/ui/toolkit/RectMask.h"
#include "platform/ui/toolkit/ViewArea.h"

#include <cmath>
#include <limits>

namespace refit::test {

namespace {
constexpr float Wide = 16.0f / 9.0f;
constexpr float Nan = std::numeric_limits<float>::quiet_NaN();

void expectRect(const UiRect& actual, const UiRect& expected, const std::string& what) {
    EXPECT_NEAR(actual.min.x, expected.min.x, 1e-3) << what;
    EXPECT_NEAR(actual.min.y, expected.min.y, 1e-3) << what;
    EXPECT_NEAR(actual.max.x, expected.max.x, 1e-3) << what;
    EXPECT_NEAR(actual.max.y, expected.max.y, 1e-3) << what;
}
} // namespace

TEST(ViewAreaGeometry, TheLargestFreeRectangleHoldsTheLargestPicture) {
    struct Case {
        const char* what;
        Vec2 screen;
        std::vector<UiRect> obstacles;
        float aspect;
        UiRect free;
    } cases[] = {
        {"nothing in the way", {1280, 720}, {}, Wide, {{0, 0}, {1280, 720}}},
        {"a column on the left",
         {1280, 720},
         {{{0, 0}, {100, 720}}},
         Wide,
         {{100, 0}, {1280, 720}}},
        {"rows and a column",
         {1280, 720},
         {{{0, 0}, {1280, 60}}, {{0, 660}, {1280, 720}}, {{880, 60}, {1280, 660}}},
         Wide,
         {{0, 60}, {880, 660}}},
        {"a block off the middle: the wider side",
         {1280, 720},
         {{{600, 260}, {800, 460}}},
         Wide,
         {{0, 0}, {600, 720}}},
        // Two free rectangles of one area: a wide picture fits the band, a tall one the column.
        {"wide picture", {1000, 1000}, {{{600, 0}, {1000, 400}}}, Wide, {{0, 400}, {1000, 1000}}},
        {"tall picture", {1000, 1000}, {{{600, 0}, {1000, 400}}}, 1 / Wide, {{0, 0}, {600, 1000}}},
        {"off screen, empty and broken obstacles",
         {1280, 720},
         {{{-300, 0}, {-10, 720}}, {{500, 500}, {500, 600}}, {{Nan, 0}, {100, 100}}},
         Wide,
         {{0, 0}, {1280, 720}}},
        {"obstacles reaching past the edges are clipped",
         {1280, 720},
         {{{-50, -50}, {200, 800}}},
         Wide,
         {{200, 0}, {1280, 720}}},
        {"all covered", {1280, 720}, {{{0, 0}, {1280, 720}}}, Wide, {}},
        {"no screen", {0, 720}, {}, Wide, {}},
        {"no usable aspect: the screen's",
         {1280, 720},
         {{{600, 0}, {700, 720}}},
         0,
         {{0, 0}, {600, 720}}},
    };
    for (const Case& c : cases)
        expectRect(largestFreeRect(c.screen, c.obstacles, c.aspect), c.free, c.what);
}

TEST(ViewAreaGeometry, TheViewStaysWholeWhileItShowsEnoughOfThePictureElseItIsFramed) {
    struct Case {
        const char* what;
        Vec2 screen;
        UiRect free;
        float aspect;
        ViewPlacement expected;
    } cases[] = {
        {"all free", {1280, 720}, {{0, 0}, {1280, 720}}, Wide, {}},
        // 976 of 1280 columns, 528 of 720 rows: enough; the view's centre moves to the middle
        // of the free part (the view's y runs up).
        {"rows and the carousel",
         {1280, 720},
         {{88, 68}, {1064, 596}},
         Wide,
         {{0, 0, 1, 1}, {576.0f / 1280, 1 - 332.0f / 720}, false}},
        // A 4:3 camera on the same screen: the whole screen already hides a quarter of its
        // height, yet the interface leaves as much of the view free as above: whole.
        {"rows and the carousel, a 4:3 picture",
         {1280, 720},
         {{88, 68}, {1064, 596}},
         4.0f / 3,
         {{0, 0, 1, 1}, {576.0f / 1280, 1 - 332.0f / 720}, false}},
        // Rows above and below that leave less than 60 % of the height (a landscape phone's):
        // framed between them.
        {"tall rows",
         {1280, 720},
         {{0, 200}, {1280, 520}},
         Wide,
         {{(640 - 320 * Wide / 2) / 1280, 1 - 520.0f / 720, 320 * Wide / 1280, 320.0f / 720},
          {0.5f, 0.5f},
          true}},
        // 760 of 1280 columns is too little: the picture, 760 × 427.5, in the free part's middle.
        {"a column on the right",
         {1280, 720},
         {{88, 68}, {848, 720}},
         Wide,
         {{88.0f / 1280, 1 - 607.75f / 720, 760.0f / 1280, 427.5f / 720}, {0.5f, 0.5f}, true}},
        // Portrait: the whole-screen view crops a wide picture to a quarter of its width.
        {"portrait",
         {720, 1280},
         {{88, 512}, {720, 1280}},
         Wide,
         {{88.0f / 720, 1 - 1073.75f / 1280, 632.0f / 720, 355.5f / 1280}, {0.5f, 0.5f}, true}},
        {"nothing free", {1280, 720}, {}, Wide, {}},
        {"no screen", {0, 0}, {{0, 0}, {10, 10}}, Wide, {}},
        {"no usable aspect: the screen's, so all of it shows",
         {1280, 720},
         {{0, 0}, {1280, 720}},
         Nan,
         {}},
    };
    for (const Case& c : cases) {
        ViewPlacement p = placeView(c.screen, c.free, c.aspect,
                                    viewIsFramed(c.screen, c.free, c.aspect, {0.65f, 0.6f}, 0.6f));
        EXPECT_EQ(p.framed, c.expected.framed) << c.what;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(p.rect[i], c.expected.rect[i], 1e-5) << c.what << " rect " << i;
        EXPECT_NEAR(p.viewCentre.x, c.expected.viewCentre.x, 1e-5) << c.what;
        EXPECT_NEAR(p.viewCentre.y, c.expected.viewCentre.y, 1e-5) << c.what;
    }
    EXPECT_NEAR(shareShownIn({1280, 720}, {{88, 68}, {848, 720}}, Wide), 760.0f / 1280, 1e-5);
    EXPECT_EQ(shareShownIn({1280, 720}, {}, Wide), 0);
    EXPECT_EQ(shareShownIn({1280, 0}, {{0, 0}, {1, 1}}, Wide), 0);
}

class ViewAreaTest : public UiTest {
protected:
    ViewAreaTest() {
        registerRender(TypeRegistry::instance());
        SceneObject& ui = canvas("UI");
        column = &box("Column", ui, {680, 0}, {600, 720});
        hidden = &box("Hidden", ui, {0, 0}, {300, 720});
        hidden->setActive(false);
        faded = &box("Faded", ui, {0, 0}, {300, 720});
        faded->addComponent<CanvasGroup>().alpha = 0;
        SceneObject& eye = createObject("Main Camera");
        camera = &eye.addComponent<Camera>();
        area = &eye.addComponent<ViewArea>();
        for (SceneObject* o : {column, hidden, faded})
            area->controls.emplace_back(o->getComponent<RectTransform>());
    }
    void expectView(Vec4 rect, const std::string& what) {
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(camera->rect[i], rect[i], 1e-4) << what << " rect " << i;
    }
    SceneObject *column, *hidden, *faded;
    Camera* camera;
    ViewArea* area;
};

TEST_F(ViewAreaTest, FramesTheViewBesideTheVisibleControlsAndEasesBackWhenTheyGo) {
    // Only the column counts: the free part is the 680 columns left of it, too narrow for the
    // whole-screen view, so the wide picture is framed there at once.
    step(0.05f);
    const Vec4 framed{0, 1 - 551.25f / 720, 680.0f / 1280, 382.5f / 720};
    expectView(framed, "first frame");
    EXPECT_TRUE(area->target().framed);

    // The column goes: the view eases back to the whole screen, not in one jump.
    column->setActive(false);
    step(0.1f);
    EXPECT_GT(camera->rect.z, framed.z);
    EXPECT_LT(camera->rect.z, 1);
    step(0.1f);
    step(0.2f);
    expectView({0, 0, 1, 1}, "eased back");
    EXPECT_NEAR(camera->viewCentre.x, 0.5f, 1e-6);

    // A faded control that shows again counts again; a picture of its own gives the shape.
    faded->getComponent<CanvasGroup>()->alpha = 1;
    column->setActive(true);
    camera->pictureAspect = 4.0f / 3.0f;
    step(0.05f);
    step(0.5f);
    EXPECT_TRUE(area->target().framed);
    expectRect(area->freeRect(), {{300, 0}, {680, 720}}, "between the two");
    // 380 × 720 free: the 4:3 picture 380 × 285 in its middle.
    expectView({300.0f / 1280, 1 - 502.5f / 720, 380.0f / 1280, 285.0f / 720}, "4:3 picture");
}

TEST_F(ViewAreaTest, AFramedViewKeepsClearOfWhatReachesOutOfAControl) {
    // A list on the left whose selected cell's tag reaches out beside it. A layout box that
    // draws nothing and a picture cut off by a mask reach out too, but are not seen.
    SceneObject& list = box("List", *world->findObject("UI"), {0, 0}, {100, 720});
    SceneObject& tag = image("Tag", list, {100, 300}, {200, 50});
    box("Content", list, {0, 0}, {400, 720});
    SceneObject& viewport = box("Viewport", list, {0, 0}, {100, 720});
    viewport.addComponent<RectMask>();
    image("Long", viewport, {0, 0}, {500, 100});
    area->controls.emplace_back(list.getComponent<RectTransform>());
    step(0.05f);
    // Framed beside the column, below the tag rather than across it.
    EXPECT_TRUE(area->target().framed);
    expectRect(area->freeRect(), {{100, 350}, {680, 720}}, "below the tag");
    const UiRect view{{camera->rect.x * 1280, (1 - camera->rect.y - camera->rect.w) * 720},
                      {(camera->rect.x + camera->rect.z) * 1280, (1 - camera->rect.y) * 720}};
    EXPECT_TRUE(view.intersect(ui().screenRectOf(tag)).empty());
    // Without the column the whole-screen view has room enough: the tag alone does not frame it,
    // but the view's centre moves right of it.
    column->setActive(false);
    step(0.05f);
    EXPECT_FALSE(area->target().framed);
    EXPECT_NEAR(area->target().viewCentre.x, 790.0f / 1280, 1e-5);
    EXPECT_NEAR(area->target().viewCentre.y, 0.5f, 1e-5);
}

} // namespace refit::test
