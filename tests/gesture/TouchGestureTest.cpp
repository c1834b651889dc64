#include "platform/gesture/TouchGesture.h"

#include "gesture/GestureFixture.h"
#include "platform/gesture/PinchToScale.h"
#include "platform/gesture/TouchSelectable.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/toolkit/RectTransform.h"

namespace refit::test {
namespace {

class TouchGestureTest : public GestureTest {
protected:
    TouchGestureTest() : object(createObject("Specimen")) {
        gesture = &object.addComponent<PinchToScale>();
    }
    // One pinch from 200 to 400 pixels with the given fingers besides the pinching two; returns
    // the scale factor it gave.
    float pinchWith(const std::vector<Vec2>& others) {
        object.setLocalScale(Vec3(1));
        auto withOthers = [&](std::vector<Vec2> f) {
            f.insert(f.end(), others.begin(), others.end());
            return f;
        };
        fingers(withOthers(pinch(200)));
        fingers(withOthers(pinch(400)));
        float factor = object.localScale().x;
        fingers({});
        return factor;
    }

    SceneObject& object;
    PinchToScale* gesture = nullptr;
};

TEST_F(TouchGestureTest, ActsOnlyWhileExactlyTheRequiredFingersTouch) {
    struct Case {
        int required;
        std::vector<Vec2> others;
        float factor;
    };
    const Case cases[] = {
        {2, {}, 2},
        {2, {{100, 100}}, 1}, // a third finger stops the pinch
        {3, {}, 1},
        {3, {{100, 100}}, 2}, // a three-finger pinch measures the first two
    };
    for (const Case& c : cases) {
        gesture->requiredFingers = c.required;
        EXPECT_FLOAT_EQ(pinchWith(c.others), c.factor)
            << c.required << " required, " << c.others.size() + 2 << " touching";
    }
    // The gesture says whether it acted in the frame.
    gesture->requiredFingers = 2;
    fingers(pinch(200));
    EXPECT_FALSE(gesture->isActing()); // the fingers just went down
    fingers(pinch(300));
    EXPECT_TRUE(gesture->isActing());
    fingers({});
    EXPECT_FALSE(gesture->isActing());
}

TEST_F(TouchGestureTest, TheEnabledSwitchStopsAndResumesItWithItsSettings) {
    gesture->maxScale = 3;
    gesture->setEnabled(false);
    EXPECT_FLOAT_EQ(pinchWith({}), 1);
    gesture->setEnabled(true);
    EXPECT_FLOAT_EQ(pinchWith({}), 2);
    object.setLocalScale(Vec3(2));
    fingers(pinch(200));
    fingers(pinch(400));
    EXPECT_FLOAT_EQ(object.localScale().x, 3); // the limit it had before
}

TEST_F(TouchGestureTest, ItWorksOnlyWhileItsCameraIsOnAndSaysSoWithoutOne) {
    SceneObject& view = createObject("Preview Camera");
    auto& own = view.addComponent<Camera>();
    gesture->camera = Ref<Camera>(own);
    EXPECT_FLOAT_EQ(pinchWith({}), 2);
    view.setActive(false);
    EXPECT_FLOAT_EQ(pinchWith({}), 1);
    view.setActive(true);
    own.setEnabled(false);
    EXPECT_FLOAT_EQ(pinchWith({}), 1);

    // Its camera gone: it does not fall back to the main one, and says so once.
    view.destroy();
    step();
    clearLog();
    EXPECT_FLOAT_EQ(pinchWith({}), 1);
    EXPECT_FLOAT_EQ(pinchWith({}), 1);
    EXPECT_EQ(logTexts(), std::vector<std::string>{
                              "PinchToScale on \"Specimen\": no camera to work with; the gesture "
                              "does nothing until it has one"});

    // Bound to no camera, it uses the main one; with none at all it says so.
    gesture->camera = Ref<Camera>();
    EXPECT_FLOAT_EQ(pinchWith({}), 2);
    camera->sceneObject().destroy();
    step();
    clearLog();
    EXPECT_FLOAT_EQ(pinchWith({}), 1);
    EXPECT_EQ(logTexts().size(), 1u);
}

TEST_F(TouchGestureTest, FingersThatWentDownOnTheUiBelongToIt) {
    SceneObject& canvas = createObject("Canvas");
    canvas.addComponent<Canvas>();
    SceneObject& panel = createObject("Panel", &canvas);
    auto& r = panel.addComponent<RectTransform>();
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    r.sizeDelta = {200, 720};
    panel.addComponent<Image>();
    step();

    // One finger on the panel (the left 200 pixels): no pinch, even when it moves off it.
    fingers({{100, 360}, {740, 360}});
    fingers({{300, 360}, {940, 360}});
    EXPECT_FLOAT_EQ(object.localScale().x, 1);
    fingers({});
    // Both off the panel.
    EXPECT_FLOAT_EQ(pinchWith({}), 2);
}

TEST_F(TouchGestureTest, OnlyWhenSelectedWaitsForItsSelectable) {
    gesture->onlyWhenSelected = true;
    EXPECT_FLOAT_EQ(pinchWith({}), 1);
    auto& selectable = object.addComponent<TouchSelectable>();
    EXPECT_FLOAT_EQ(pinchWith({}), 1);
    selectable.Select();
    EXPECT_FLOAT_EQ(pinchWith({}), 2);
}

} // namespace
} // namespace refit::test
