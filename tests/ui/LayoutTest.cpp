/*
 * Checks the screen rectangles that layout gives to UI objects for anchors, pivots, scaling,
 * nested canvases and compact placements. Most tests build one hierarchy, change its fields case
 * by case, call layout() and compare the result with hand-worked numbers. Rectangles are in screen
 * pixels with y growing downwards, while positions and sizes are in canvas units, which differ
 * from pixels once a scaler is present. Nothing is recomputed until layout() or a frame runs.
 */
#include "UiFixture.h"

#include "platform/ui/toolkit/CanvasScaler.h"
#include "platform/ui/toolkit/CompactLayout.h"
#include "platform/ui/toolkit/ContentSizeFitter.h"

#include <cmath>

namespace refit::test {
namespace {

class LayoutTest : public UiTest {};

TEST_F(LayoutTest, RectanglesFollowAnchorsPivotPositionAndSize) {
    struct Case {
        const char* what;
        Vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
        UiRect expected; // inside a parent at (100, 50)-(500, 250)
    };
    // The anchors mark out a part of the parent, sizeDelta is added to its size, and the pivot is
    // the point that the position moves. With margins, 400 - 20 = 380 wide about x = 300 gives 110
    // to 490. For the negative size the left edge is 300 - 0.5 * (-10) = 305, and the right edge
    // is then held there instead of passing to its left.
    const Case cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 40},
         {{250, 130}, {350, 170}}},
        {"stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {{100, 50}, {500, 250}}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -10},
         {{110, 55}, {490, 245}}},
        {"top-left pivot at top-left anchor",
         {0, 0},
         {0, 0},
         {0, 0},
         {10, 20},
         {30, 40},
         {{110, 70}, {140, 110}}},
        {"bottom-right pivot at bottom-right anchor",
         {1, 1},
         {1, 1},
         {1, 1},
         {-5, -5},
         {50, 20},
         {{445, 225}, {495, 245}}},
        {"bottom strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 30}, {{100, 220}, {500, 250}}},
        {"negative size is empty",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {-10, 5},
         {{305, 147.5f}, {305, 152.5f}}},
    };
    SceneObject& c = canvas("Canvas");
    SceneObject& parent = box("Parent", c, {100, 50}, {400, 200});
    SceneObject& child = box("Child", parent, {0, 0}, {0, 0});
    auto& r = *child.getComponent<RectTransform>();
    for (const Case& k : cases) {
        // All five fields are written for each case, so no case depends on the one before.
        r.anchorMin = k.anchorMin;
        r.anchorMax = k.anchorMax;
        r.pivot = k.pivot;
        r.anchoredPosition = k.position;
        r.sizeDelta = k.sizeDelta;
        ui().layout();
        EXPECT_EQ(r.screenRect(), k.expected) << k.what;
        // The component and the UI system must report the same rectangle.
        EXPECT_EQ(ui().screenRectOf(child), k.expected) << k.what;
    }
}

TEST_F(LayoutTest, CanvasFillsTheScreenSize) {
    SceneObject& c = canvas("Canvas");
    SceneObject& full = createObject("Full", &c);
    full.addComponent<RectTransform>().fillParent();
    step();
    EXPECT_EQ(ui().screenRectOf(c), (UiRect{{0, 0}, {1280, 720}}));
    EXPECT_EQ(ui().screenRectOf(full), (UiRect{{0, 0}, {1280, 720}}));
    // Nothing in the canvas is touched. The next frame has to notice the new screen size by
    // itself.
    input().setScreenSize({800, 600});
    step();
    EXPECT_EQ(ui().screenRectOf(full), (UiRect{{0, 0}, {800, 600}}));
}

TEST_F(LayoutTest, AScalerLaysTheCanvasOutAtItsReferenceSize) {
    SceneObject& c = canvas("Canvas");
    auto& scaler = c.addComponent<CanvasScaler>();
    SceneObject& panel = box("Panel", c, {100, 100}, {200, 100});
    SceneObject& corner = box("Corner", c, {0, 0}, {10, 10});
    auto& cr = *corner.getComponent<RectTransform>();
    // Shows that the canvas spans the screen in its own units: 1920 pixels at scale 1.5 are 1280
    // units, and the corner must still end exactly at the screen's edge.
    cr.anchorMin = cr.anchorMax = cr.pivot = {1, 1}; // the bottom-right corner
    struct Case {
        Vec2 screen;
        float match;
        UiRect panel;
    };
    // The reference size is 1280 by 720 here, so 1920 by 1080 scales by 1.5 and x = 100 becomes
    // 150. The last row has ratios 0.5 by width and 2 by height, and their geometric mean is 1,
    // where a plain average would give 1.25.
    const Case cases[] = {
        {{1920, 1080}, 0, {{150, 150}, {450, 300}}},
        {{2560, 720}, 0, {{200, 200}, {600, 400}}},    // by the width
        {{2560, 720}, 1, {{100, 100}, {300, 200}}},    // by the height
        {{640, 1440}, 0.5f, {{100, 100}, {300, 200}}}, // halfway, geometrically: 1
    };
    for (const Case& k : cases) {
        input().setScreenSize(k.screen);
        scaler.matchWidthOrHeight = k.match;
        ui().layout();
        EXPECT_EQ(ui().screenRectOf(panel), k.panel) << k.screen.x << " " << k.match;
        EXPECT_EQ(ui().screenRectOf(corner).max, k.screen);
    }
    // No ratio can be formed with a zero width, so the canvas goes unscaled, although the height
    // alone would give 1.5.
    scaler.referenceResolution = {0, 720};
    input().setScreenSize({1920, 1080});
    ui().layout();
    EXPECT_EQ(ui().screenRectOf(panel), (UiRect{{100, 100}, {300, 200}}));
}

TEST_F(LayoutTest, APhysicalSizeScalerKeepsUnitsTheSameSizeOnEveryDensity) {
    SceneObject& c = canvas("Canvas");
    auto& scaler = c.addComponent<CanvasScaler>();
    scaler.uiScaleMode = CanvasScaleMode::ConstantPhysicalSize;
    SceneObject& button = box("Button", c, {0, 0}, {48, 48});
    struct Case {
        const char* what;
        Vec2 screen;
        float dpi;
        float side; // the button's side on the screen, in pixels
    };
    // With a known density the scale is dpi / 160, so 480 gives 3 and 48 units become 144 pixels.
    // Otherwise it is the shorter side / 720, so 1080 gives 1.5 and 72 pixels. NAN has to be
    // caught as unknown, or it would spread through all the rectangles.
    const Case cases[] = {
        {"reference density", {1280, 720}, 160, 48},
        {"a dense phone", {1080, 1920}, 480, 144},
        {"a tablet", {2048, 1536}, 264, 79.2f},
        {"unknown density: a tablet of the screen's shorter side", {1920, 1080}, 0, 72},
        {"unknown density, portrait", {720, 1280}, 0, 48},
        {"a density that is no number counts as unknown", {1024, 768}, NAN, 51.2f},
    };
    for (const Case& k : cases) {
        input().setScreenSize(k.screen);
        ui().screenDpi = k.dpi;
        ui().layout();
        UiRect r = ui().screenRectOf(button);
        // Compared with a tolerance, since scales such as 264 / 160 = 1.65 have no exact binary
        // form.
        EXPECT_NEAR(r.size().x, k.side, 1e-3) << k.what;
        EXPECT_NEAR(r.size().y, k.side, 1e-3) << k.what;
        // The canvas still covers the whole screen.
        EXPECT_NEAR(ui().screenRectOf(c).max.x, k.screen.x, 1e-3) << k.what;
    }
    scaler.referenceDpi = 0; // unusable: screen pixels
    // A density of 320 would double the button if the zero reference were not turned into scale 1.
    ui().screenDpi = 320;
    ui().layout();
    EXPECT_EQ(ui().screenRectOf(button).size(), Vec2(48, 48));
}

TEST_F(LayoutTest, ScaleActsAboutThePivotAndReachesChildren) {
    SceneObject& c = canvas("Canvas");
    SceneObject& cell = box("Cell", c, {100, 100}, {200, 100});
    cell.getComponent<RectTransform>()->pivot = {0.5f, 0.5f};
    // Moving the pivot to the centre moves what the position refers to, so it is set again to keep
    // the cell at (100, 100)-(300, 200).
    cell.getComponent<RectTransform>()->anchoredPosition = {200, 150}; // centre at (200, 150)
    SceneObject& label = createObject("Label", &cell); // no RectTransform: fills the cell
    cell.setLocalScale({0.5f, 2, 1});
    ui().layout();
    // Scaling 200 by 100 with (0.5, 2) gives 100 by 200 about the unmoved centre (200, 150).
    EXPECT_EQ(ui().screenRectOf(cell), (UiRect{{150, 50}, {250, 250}}));
    EXPECT_EQ(ui().screenRectOf(label), (UiRect{{150, 50}, {250, 250}}));
}

TEST_F(LayoutTest, InactiveObjectsAndDisabledCanvasesHaveNoRectangle) {
    SceneObject& c = canvas("Canvas");
    SceneObject& a = box("A", c, {0, 0}, {10, 10});
    SceneObject& b = box("B", a, {0, 0}, {5, 5});
    a.setActive(false);
    ui().layout();
    // B itself is still active. Its inactive parent is enough to take its rectangle away.
    EXPECT_TRUE(ui().screenRectOf(b).empty());
    // Switched back on first, so that the second check depends on the disabled canvas alone.
    a.setActive(true);
    c.getComponent<Canvas>()->setEnabled(false);
    ui().layout();
    EXPECT_TRUE(ui().screenRectOf(b).empty());
}

TEST_F(LayoutTest, ANestedCanvasIsLaidOutInsideItsParent) {
    SceneObject& c = canvas("Canvas");
    SceneObject& panel = box("Panel", c, {100, 100}, {200, 200});
    panel.addComponent<Canvas>().sortOrder = 5;
    SceneObject& inner = box("Inner", panel, {10, 10}, {20, 20});
    ui().layout();
    // The inner canvas keeps the panel's rectangle and does not spread over the screen, so the
    // position counts from (100, 100).
    EXPECT_EQ(ui().screenRectOf(inner), (UiRect{{110, 110}, {130, 130}}));
}

// A panel with a narrow and a short placement besides its own: the first enabled one that the
// parent's size calls for wins; the parent's own units decide, also under a scaled canvas.
TEST_F(LayoutTest, ACompactLayoutPlacesTheElementInASmallParent) {
    SceneObject& c = canvas("Canvas");
    SceneObject& parent = box("Parent", c, {100, 50}, {400, 200});
    SceneObject& panel = image("Panel", parent, {10, 10}, {100, 50});
    auto& narrow = panel.addComponent<CompactLayout>();
    // Only the width limit is set. In the "short" case the parent is 400 wide and this placement
    // stays out, so an unset height limit does not call for it.
    narrow.belowWidth = 300;
    narrow.anchorMin = {0, 0};
    narrow.anchorMax = {1, 0};
    narrow.pivot = {0.5f, 0};
    narrow.anchoredPosition = {0, 5};
    narrow.sizeDelta = {-20, 40};
    auto& shortOne = panel.addComponent<CompactLayout>();
    shortOne.belowHeight = 150;
    shortOne.anchorMin = shortOne.anchorMax = shortOne.pivot = {1, 1};
    shortOne.anchoredPosition = {-5, -5};
    shortOne.sizeDelta = {60, 30};
    auto& parentRect = *parent.getComponent<RectTransform>();
    struct Case {
        const char* what;
        Vec2 parentSize;
        bool narrowOn;
        UiRect expected;
    };
    // For "narrow" the width is 250 - 20 = 230 about the parent's centre x = 225, giving 110 to
    // 340. For "short" the parent ends at (500, 150), so the corner is at (495, 145) and the size
    // of 60 by 30 leads back to (435, 115). The last row sits exactly on both limits and keeps its
    // own place.
    const Case cases[] = {
        {"large enough: its own place", {400, 200}, true, {{110, 60}, {210, 110}}},
        {"narrow", {250, 200}, true, {{110, 55}, {340, 95}}},
        {"short", {400, 100}, true, {{435, 115}, {495, 145}}},
        {"narrow and short: the first listed", {250, 100}, true, {{110, 55}, {340, 95}}},
        {"a switched-off placement is passed over", {250, 100}, false, {{285, 115}, {345, 145}}},
        {"the limits are strict", {300, 150}, true, {{110, 60}, {210, 110}}},
    };
    for (const Case& k : cases) {
        parentRect.sizeDelta = k.parentSize;
        narrow.setEnabled(k.narrowOn);
        ui().layout();
        EXPECT_EQ(ui().screenRectOf(panel), k.expected) << k.what;
    }

    // Units of a scaled canvas: the parent is 250 units wide on a screen twice as dense.
    narrow.setEnabled(true);
    parentRect.sizeDelta = {250, 200};
    auto& scaler = c.addComponent<CanvasScaler>();
    scaler.uiScaleMode = CanvasScaleMode::ConstantPhysicalSize;
    // The scale becomes 320 / 160 = 2, so the parent is 500 pixels wide, which is over the limit
    // of 300, but 250 in units, which is under it. The narrow placement 110 to 340 then appears as
    // 220 to 680.
    ui().screenDpi = 320;
    ui().layout();
    EXPECT_EQ(ui().screenRectOf(panel), (UiRect{{220, 110}, {680, 190}}));
}

// A fitted text sizes itself and a scroll view moves its content: a compact placement on them
// would fight both, so it is left aside.
TEST_F(LayoutTest, AFittedTextKeepsItsOwnPlacementInASmallParent) {
    SceneObject& c = canvas("Canvas");
    SceneObject& parent = box("Parent", c, {0, 0}, {200, 100});
    SceneObject& label = box("Label", parent, {10, 20}, {150, 0});
    auto& text = label.addComponent<Text>();
    text.text = "A line";
    text.fontSize = 16;
    label.addComponent<ContentSizeFitter>();
    auto& compact = label.addComponent<CompactLayout>();
    // The parent is only 200 wide, so this placement would apply and move the label to (300, 300)
    // if the fitter did not rule it out.
    compact.belowWidth = 1000;
    compact.anchoredPosition = {300, 300};
    ui().layout();
    UiRect r = ui().screenRectOf(label);
    EXPECT_EQ(r.min, Vec2(10, 20));
    // The box was made with height 0, so any height comes from the fitter. The exact value depends
    // on the font and is not checked.
    EXPECT_GT(r.size().y, 0);
}

} // namespace
} // namespace refit::test
