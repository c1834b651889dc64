#include "platform/gesture/ColliderDrags.h"

#include "gesture/GestureFixture.h"
#include "platform/gesture/TouchSelectable.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/toolkit/RectTransform.h"

#include <string>
#include <vector>

namespace refit::test {

// Counts the drags its object gets and the pointer's horizontal axis in each.
class DragJournal : public Component {
    REFIT_TYPE(DragJournal, Component)

public:
    std::vector<float> mouseX;
    void onDragged() override { mouseX.push_back(Input::of(world()).axis("Mouse X")); }
};
void DragJournal::bind(TypeBuilder<DragJournal>&) {}

namespace {

class ColliderDragsTest : public GestureTest {
protected:
    // A unit box at the origin (drawn around the screen centre) and one to its right.
    ColliderDragsTest() : piece(createObject("Piece")), other(createObject("Other")) {
        piece.addComponent<BoxCollider>();
        journal = &piece.addComponent<DragJournal>();
        other.setPosition({3, 0, 0});
        other.addComponent<BoxCollider>();
        otherJournal = &other.addComponent<DragJournal>();
        Vec3 p = camera->worldToScreenPoint({3, 0, -0.5f});
        otherAt = {p.x, 720 - p.y};
    }

    // The pointer goes there in a frame of its own, then presses.
    void press(Vec2 at) {
        input().pointerMove(at);
        step();
        input().pointerDown(at);
        step();
    }
    void moveTo(Vec2 at) {
        input().pointerMove(at);
        step();
    }
    void release(Vec2 at) {
        input().pointerUp(at);
        step();
    }

    SceneObject& piece;
    SceneObject& other;
    DragJournal* journal = nullptr;
    DragJournal* otherJournal = nullptr;
    Vec2 centre{640, 360};
    Vec2 otherAt{0};
};

TEST_F(ColliderDragsTest, APressOnAColliderDragsItsObjectEveryFrameUntilRelease) {
    press(centre);
    moveTo(centre + Vec2(30, 0));
    moveTo(otherAt); // over another collider: still the pressed one's drag
    step();
    release(otherAt);
    step();
    ASSERT_EQ(journal->mouseX.size(), 4u);
    EXPECT_FLOAT_EQ(journal->mouseX[0], 0);
    EXPECT_FLOAT_EQ(journal->mouseX[1], 3); // 30 pixels at the default axis sensitivity
    EXPECT_FLOAT_EQ(journal->mouseX[3], 0); // held still
    EXPECT_TRUE(otherJournal->mouseX.empty());

    // A press on nothing drags nothing; a disabled component gets no drags.
    press({20, 20});
    moveTo(centre);
    release(centre);
    journal->setEnabled(false);
    press(centre);
    release(centre);
    EXPECT_EQ(journal->mouseX.size(), 4u);
}

TEST_F(ColliderDragsTest, EachScreenCameraCastsWithItsCullingMaskTheLastDrawnFirst) {
    // A view of its own, drawn over the main one, showing layer 8 only: a copy far from the
    // specimen, straight ahead of the view's camera.
    SceneObject& view = createObject("Preview Camera");
    view.setPosition({100, 0, -10});
    auto& previewCam = view.addComponent<Camera>();
    previewCam.depth = 1;
    previewCam.cullingMask = 1 << 8;
    SceneObject& copy = createObject("Copy");
    copy.setPosition({100, 0, 0});
    copy.setLayer(8);
    copy.addComponent<BoxCollider>();
    auto& copyJournal = copy.addComponent<DragJournal>();
    camera->cullingMask = ~(1 << 8);

    press(centre);
    release(centre);
    EXPECT_EQ(copyJournal.mouseX.size(), 1u);
    EXPECT_TRUE(journal->mouseX.empty());

    // Closed, the view leaves the press to the main camera.
    view.setActive(false);
    press(centre);
    release(centre);
    EXPECT_EQ(copyJournal.mouseX.size(), 1u);
    EXPECT_EQ(journal->mouseX.size(), 1u);
}

TEST_F(ColliderDragsTest, PressesOnTheUiOrWithSeveralFingersDoNotDrag) {
    SceneObject& canvas = createObject("Canvas");
    canvas.addComponent<Canvas>();
    SceneObject& button = createObject("Button", &canvas);
    auto& r = button.addComponent<RectTransform>();
    r.anchorMin = r.anchorMax = r.pivot = {0.5f, 0.5f};
    r.sizeDelta = {100, 100};
    button.addComponent<Image>();
    step();
    press(centre); // the button covers the piece
    moveTo(centre + Vec2(20, 0));
    release(centre + Vec2(20, 0));
    EXPECT_TRUE(journal->mouseX.empty());
    button.setActive(false);

    // A pinch that starts on the piece does not turn it as well.
    input().setTouches({centre});
    step();
    input().setTouches({centre + Vec2(5, 0), {100, 100}});
    step();
    input().setTouches({centre + Vec2(10, 0), {90, 90}});
    step();
    input().setTouches({});
    step();
    EXPECT_EQ(journal->mouseX.size(), 1u); // the press frame only
}

TEST_F(ColliderDragsTest, TapsSelectTheirObjectAndATapOnNothingDeselects) {
    auto& first = piece.addComponent<TouchSelectable>();
    auto& second = other.addComponent<TouchSelectable>();
    std::vector<std::string> heard;
    first.onSelected.addListener([&] { heard.push_back("Piece selected"); });
    first.onDeselected.addListener([&] { heard.push_back("Piece deselected"); });
    second.onSelected.addListener([&] { heard.push_back("Other selected"); });

    struct Tap {
        Vec2 at;
        Vec2 releaseAt;
        bool pieceSelected, otherSelected;
    };
    const Tap taps[] = {
        {centre, centre, true, false},
        {centre, centre + Vec2(5, 5), true, false}, // a small slip is still a tap
        {otherAt, otherAt, false, true},
        {centre, centre + Vec2(60, 0), false, true}, // a drag is not a tap
        {{20, 20}, {20, 20}, false, false},
    };
    for (const Tap& t : taps) {
        press(t.at);
        release(t.releaseAt);
        EXPECT_EQ(first.isSelected(), t.pieceSelected);
        EXPECT_EQ(second.isSelected(), t.otherSelected);
    }
    EXPECT_EQ(heard,
              (std::vector<std::string>{"Piece selected", "Piece deselected", "Other selected"}));
    // A disabled selectable is not selected by a tap.
    first.setEnabled(false);
    press(centre);
    release(centre);
    EXPECT_FALSE(first.isSelected());
}

} // namespace
} // namespace refit::test
