/*
 * Drives the UI with simulated mouse and touch input and checks which object is hit, hovered,
 * pressed or clicked. The raycast tests call layout() after each change and query a point
 * directly, since hit testing works on the rectangles of the last layout. The others queue input
 * and then run a frame with step(), which turns it into clicks and enter or exit notifications.
 * Listeners and a counting component record what arrives, and their counts add up over a whole
 * test.
 */
#include "UiFixture.h"

#include "platform/ui/toolkit/CanvasGroup.h"
#include "platform/ui/toolkit/RectMask.h"

namespace refit::test {

// Counts the pointer notifications its object receives.
class PointerProbe : public Component {
    // Makes the probe a registered component type. Its name also appears in the logged error that
    // the failing-hook test looks for.
    REFIT_TYPE(PointerProbe, Component)
public:
    int entered = 0;
    int exited = 0;
    // When set, the enter hook throws after counting, so the failed call is still included in
    // entered.
    bool throws = false;
    void onPointerEntered() override {
        ++entered;
        if (throws)
            throwNullReference("probe target");
    }
    void onPointerExited() override { ++exited; }
};
// Empty because the probe has no fields to be filled from scene data.
void PointerProbe::bind(TypeBuilder<PointerProbe>&) {}

namespace {

class EventTest : public UiTest {
protected:
    // The listener keeps the raw pointer, so the counter must outlive any frame that can still
    // deliver a click.
    Button& button(const std::string& name, SceneObject& parent, Vec2 pos, Vec2 size, int* clicks) {
        SceneObject& o = image(name, parent, pos, size);
        Button& b = o.addComponent<Button>();
        b.onClick.addListener([clicks] { ++*clicks; });
        return b;
    }
};

TEST_F(EventTest, RaycastFindsTheTopmostTarget) {
    SceneObject& low = canvas("Low", 0);
    SceneObject& high = canvas("High", 10);
    SceneObject& under = image("Under", high, {0, 0}, {100, 100});
    SceneObject& over = image("Over", high, {50, 50}, {100, 100}); // later sibling: on top
    SceneObject& lowImage = image("LowImage", low, {0, 0}, {400, 400});
    ui().layout();
    // (10, 10) is on "Under" alone, while (60, 60) lies on both siblings and the later one wins.
    // Both also lie over "LowImage", which loses to the higher canvas.
    EXPECT_EQ(ui().raycast({10, 10}), &under);
    EXPECT_EQ(ui().raycast({60, 60}), &over);
    EXPECT_EQ(ui().raycast({300, 300}), &lowImage);
    EXPECT_EQ(ui().raycast({900, 600}), nullptr);

    // Sort order decides between canvases, not hierarchy order.
    high.getComponent<Canvas>()->sortOrder = -1;
    ui().layout();
    // With -1 against 0 the former top canvas is now below, so the large image covers both of its
    // images.
    EXPECT_EQ(ui().raycast({60, 60}), &lowImage);
}

TEST_F(EventTest, TargetsThatDoNotTakePartLetThePointerThrough) {
    SceneObject& c = canvas("Canvas");
    SceneObject& back = image("Back", c, {0, 0}, {200, 200});
    SceneObject& front = image("Front", c, {0, 0}, {200, 200});
    // set(true) takes the front image out of hit testing in one particular way and set(false) puts
    // it back, so the cases can share one scene.
    struct Case {
        const char* what;
        std::function<void(bool)> set;
    };
    const Case cases[] = {
        {"raycastTarget off", [&](bool on) { front.getComponent<Image>()->raycastTarget = !on; }},
        {"graphic disabled", [&](bool on) { front.getComponent<Image>()->setEnabled(!on); }},
        {"object inactive", [&](bool on) { front.setActive(!on); }},
        {"group blocks no raycasts",
         [&](bool on) {
             // The group is added only when this case first runs, so the earlier cases are tested
             // without one. The second call finds it again instead of adding another.
             auto* g = front.getComponent<CanvasGroup>();
             if (!g)
                 g = &front.addComponent<CanvasGroup>();
             g->blocksRaycasts = !on;
         }},
    };
    for (const Case& k : cases) {
        k.set(true);
        ui().layout();
        EXPECT_EQ(ui().raycast({100, 100}), &back) << k.what;
        k.set(false);
        ui().layout();
        // Checking the restored state shows that the switch alone made the difference, and that
        // the next case starts with the front image on top again.
        EXPECT_EQ(ui().raycast({100, 100}), &front) << k.what;
    }
}

TEST_F(EventTest, GroupsAreInheritedUnlessIgnored) {
    SceneObject& c = canvas("Canvas");
    SceneObject& back = image("Back", c, {0, 0}, {200, 200});
    SceneObject& panel = box("Panel", c, {0, 0}, {200, 200});
    // The panel has no graphic of its own. Its group only matters through the image below it,
    // which the pointer now passes through.
    panel.addComponent<CanvasGroup>().blocksRaycasts = false;
    SceneObject& inner = image("Inner", panel, {0, 0}, {200, 200});
    ui().layout();
    EXPECT_EQ(ui().raycast({10, 10}), &back);
    // The image's own group blocks raycasts by default, and once the parents are ignored that
    // setting alone decides.
    inner.addComponent<CanvasGroup>().ignoreParentGroups = true;
    ui().layout();
    EXPECT_EQ(ui().raycast({10, 10}), &inner);
}

TEST_F(EventTest, MasksClipHitTests) {
    SceneObject& c = canvas("Canvas");
    SceneObject& viewport = box("Viewport", c, {0, 0}, {100, 100});
    viewport.addComponent<RectMask>();
    SceneObject& inside = image("Content", viewport, {0, 0}, {100, 300});
    ui().layout();
    EXPECT_EQ(ui().raycast({50, 50}), &inside);
    // The point is within the 300 high content but below the mask's edge at y = 100. The viewport
    // has no graphic, so nothing else can be hit.
    EXPECT_EQ(ui().raycast({50, 150}), nullptr);
}

TEST_F(EventTest, PressAndReleaseOverAButtonClickItOnce) {
    SceneObject& c = canvas("Canvas");
    int clicks = 0;
    button("Button", c, {100, 100}, {100, 50}, &clicks);
    step();
    // Both events reach the same frame, and the press must not be lost because the button is
    // already up again when the frame looks.
    click({120, 120}); // press and release between two frames
    EXPECT_EQ(clicks, 1);
    // Now the press is held over a frame. It makes the button the pressed object, but the click
    // has to wait for the release.
    input().pointerDown({120, 120});
    step();
    EXPECT_EQ(clicks, 1);
    EXPECT_NE(ui().pressedObject(), nullptr);
    // The release is a few pixels away from the press and still over the same button, which is
    // enough for a click.
    input().pointerUp({125, 121});
    step();
    EXPECT_EQ(clicks, 2);
    // A further frame without input must not repeat the click.
    step();
    EXPECT_EQ(clicks, 2);
}

TEST_F(EventTest, NoClickWhenReleasedElsewhereOrNotInteractable) {
    SceneObject& c = canvas("Canvas");
    int clicks = 0;
    Button& b = button("Button", c, {100, 100}, {100, 50}, &clicks);
    step();
    // A click needs both ends on the button. This pair leaves it before the release, and the next
    // one arrives only for the release.
    input().pointerDown({120, 120});
    step();
    input().pointerUp({600, 600});
    step();
    EXPECT_EQ(clicks, 0) << "released outside";

    input().pointerDown({600, 600});
    step();
    input().pointerUp({120, 120});
    step();
    EXPECT_EQ(clicks, 0) << "pressed outside";

    b.interactable = false;
    click({120, 120});
    EXPECT_EQ(clicks, 0) << "button not interactable";

    b.interactable = true;
    // The group sits on the canvas object, so it switches off the button below it although the
    // button's own flag is on again.
    c.addComponent<CanvasGroup>().interactable = false;
    click({120, 120});
    EXPECT_EQ(clicks, 0) << "group not interactable";
    EXPECT_TRUE(ui().isPointerOverUi()); // a switched-off control still covers the 3D view

    c.getComponent<CanvasGroup>()->interactable = true;
    click({120, 120});
    // The total is 1 over the whole test, so none of the refused attempts was kept and delivered
    // later.
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventTest, AClickOnAChildReachesTheButtonAbove) {
    SceneObject& c = canvas("Canvas");
    int clicks = 0;
    Button& b = button("Button", c, {100, 100}, {100, 50}, &clicks);
    // The icon covers (110, 110)-(130, 130) and takes the hit at (115, 115). It has no Button, so
    // the click climbs to the parent that has one.
    image("Icon", b.sceneObject(), {10, 10}, {20, 20});
    step();
    click({115, 115});
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventTest, ATapFlipsAToggle) {
    SceneObject& c = canvas("Canvas");
    SceneObject& o = image("Toggle", c, {0, 0}, {50, 50});
    Toggle& t = o.addComponent<Toggle>();
    std::vector<bool> heard;
    t.onValueChanged.addListener([&](bool v) { heard.push_back(v); });
    step();
    click({10, 10});
    click({10, 10});
    // The toggle starts on, so the first click reports false and the second true.
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
}

TEST_F(EventTest, EnteredAndExitedReachTheElementAndItsAncestors) {
    SceneObject& c = canvas("Canvas");
    SceneObject& menu = image("Menu", c, {0, 0}, {300, 300});
    SceneObject& item = image("Item", menu, {10, 10}, {50, 50});
    auto& menuProbe = menu.addComponent<PointerProbe>();
    auto& itemProbe = item.addComponent<PointerProbe>();
    step();
    // The point is on the item, which lies at (10, 10)-(60, 60). The menu is entered as its
    // ancestor.
    input().pointerMove({20, 20});
    step();
    EXPECT_EQ(menuProbe.entered, 1);
    EXPECT_EQ(itemProbe.entered, 1);
    input().pointerMove({200, 200}); // off the item, still on the menu
    step();
    EXPECT_EQ(itemProbe.exited, 1);
    EXPECT_EQ(menuProbe.entered, 1);
    EXPECT_EQ(menuProbe.exited, 0);
    // The item was left a frame earlier, so only the menu still has an exit to receive.
    input().pointerMove({900, 600});
    step();
    EXPECT_EQ(menuProbe.exited, 1);
    EXPECT_FALSE(ui().isPointerOverUi());
    EXPECT_EQ(ui().hoveredObject(), nullptr);
}

TEST_F(EventTest, ALiftedTouchLeavesTheElementHoveredInTheFrameOfTheRelease) {
    // What a tap-outside check relies on: in the frame a finger lifts over an element, the
    // element still counts as under the pointer.
    SceneObject& c = canvas("Canvas");
    SceneObject& menu = image("Menu", c, {0, 0}, {100, 100});
    auto& probe = menu.addComponent<PointerProbe>();
    // Touch 0 also acts as pointer button 0, which is how the release can be read through
    // buttonReleased(0) below.
    input().touchDown(0, {50, 50});
    step();
    input().touchUp(0);
    step();
    EXPECT_TRUE(input().buttonReleased(0));
    EXPECT_EQ(probe.entered, 1);
    EXPECT_EQ(probe.exited, 0);
    EXPECT_EQ(ui().hoveredObject(), &menu);
}

TEST_F(EventTest, HoverFollowsUiThatMovesUnderAStillPointer) {
    SceneObject& c = canvas("Canvas");
    SceneObject& panel = image("Panel", c, {0, 0}, {100, 100});
    auto& probe = panel.addComponent<PointerProbe>();
    input().pointerMove({50, 50});
    step();
    EXPECT_EQ(probe.entered, 1);
    // The panel moves to x = 500 while the pointer stays at 50. No input event is sent, so the
    // exit shows that hover is worked out anew in the frame.
    panel.getComponent<RectTransform>()->anchoredPosition = {500, 0};
    step();
    EXPECT_EQ(probe.exited, 1);
}

TEST_F(EventTest, AFailingPointerHookIsLoggedAndTheOthersStillRun) {
    SceneObject& c = canvas("Canvas");
    SceneObject& panel = image("Panel", c, {0, 0}, {100, 100});
    auto& bad = panel.addComponent<PointerProbe>();
    bad.throws = true;
    // Added after the failing probe on the same object, so it is told only if the exception is
    // caught around the single hook and not around the whole round.
    auto& good = panel.addComponent<PointerProbe>();
    input().pointerMove({50, 50});
    step();
    EXPECT_EQ(good.entered, 1);
    auto errors = logTexts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("PointerProbe.onPointerEntered"), std::string::npos) << errors[0];
}

TEST_F(EventTest, PointerOverUiIsKnownInTheFrame) {
    SceneObject& c = canvas("Canvas");
    image("Panel", c, {0, 0}, {100, 100});
    input().pointerMove({50, 50});
    step();
    EXPECT_TRUE(ui().isPointerOverUi());
    // x = 500 is past the panel's right edge at 100. The bare canvas there does not count as UI
    // under the pointer.
    input().pointerMove({500, 50});
    step();
    EXPECT_FALSE(ui().isPointerOverUi());
}

} // namespace
} // namespace refit::test
