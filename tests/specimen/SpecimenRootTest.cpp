/*
 * Tests the static calls that switch the drag, pinch and twist components of one specimen object
 * off and on as a group. The fixture builds that object in a stepped world; the tests then read
 * the enabled flags, or play a two-finger pinch and look at the scale. The calls act on one shared
 * current root, which a newly created root takes over, so the order in which roots are made and
 * destroyed decides what a call reaches.
 */
#include "specimen/SpecimenRoot.h"

#include "platform/core/Errors.h"
#include "platform/gesture/DragToMove.h"
#include "platform/gesture/PinchToScale.h"
#include "platform/gesture/TwistToRotate.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "specimen/RegisterSpecimen.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace refit {
namespace {

// A specimen root with its three gestures and a main camera looking at it.
class SpecimenRootTest : public test::WorldTest {
protected:
    // The base fixture has already made the world and scene. The closing step runs one frame with
    // the whole object in place before a test body starts.
    SpecimenRootTest() {
        registerSpecimen(TypeRegistry::instance());
        auto& cam = createObject("Main Camera");
        cam.setPosition({0, 0, -3});
        cam.addComponent<Camera>().isMain = true;
        root = &createObject("Specimen");
        root->addComponent<DragToMove>();
        root->addComponent<PinchToScale>();
        root->addComponent<TwistToRotate>();
        root->addComponent<SpecimenRoot>();
        step();
    }

    // Flags come in the order drag, pinch, twist. Each lookup is dereferenced, so the three
    // gestures must still exist; the test that destroys some reads the others one by one instead.
    std::vector<bool> switches() const {
        return {root->getComponent<DragToMove>()->enabled(),
                root->getComponent<PinchToScale>()->enabled(),
                root->getComponent<TwistToRotate>()->enabled()};
    }

    // Two fingers spread apart about the screen centre over a few frames.
    void pinchOut() {
        Input& input = Input::of(*world);
        const Vec2 c = input.screenSize() * 0.5f;
        // Each finger is d pixels from the centre, with d running 50, 75, 100, 125, 150, so the
        // gap between them grows from 100 to 300 pixels.
        for (float d = 50; d <= 150; d += 25) {
            input.setTouches({c - Vec2(d, 0), c + Vec2(d, 0)});
            step();
        }
        // Lifting both fingers needs a frame of its own, so that a later pinch begins as a new
        // gesture.
        input.setTouches({});
        step();
    }

    // Runs fn and hands back the kind of EngineError it throws. If nothing is thrown the test is
    // already marked as failed, and the returned kind just fills the gap.
    static ErrorKind errorOf(void (*fn)()) {
        try {
            fn();
        } catch (const EngineError& e) {
            return e.kind();
        }
        ADD_FAILURE() << "no engine error";
        return ErrorKind::InvalidOperation;
    }

    SceneObject* root = nullptr;
};

using Switches = std::vector<bool>;

TEST_F(SpecimenRootTest, SwitchingIsRepeatableAndTheGesturesActAgainAfterEnabling) {
    SpecimenRoot::DisableTouch();
    // A second call shows that the switch sets a state; a toggle would have turned the gestures on
    // again.
    SpecimenRoot::DisableTouch();
    EXPECT_EQ(switches(), (Switches{false, false, false}));
    pinchOut();
    EXPECT_EQ(root->localScale(), Vec3(1)); // a disabled pinch leaves the specimen alone

    SpecimenRoot::EnableTouch();
    EXPECT_EQ(switches(), (Switches{true, true, true}));
    pinchOut();
    // The gap triples, so a bound of 2 is a loose one.
    EXPECT_GT(root->localScale().x, 2.0f);
    EXPECT_FLOAT_EQ(root->localScale().x, root->localScale().y);
}

TEST_F(SpecimenRootTest, AMissingGestureStopsTheSwitchThere) {
    // The switch comes to twist last, so drag and pinch are already off when the error is raised,
    // and they stay off.
    root->getComponent<TwistToRotate>()->destroy();
    step();
    EXPECT_EQ(errorOf(&SpecimenRoot::DisableTouch), ErrorKind::NullReference);
    EXPECT_EQ(root->getComponent<DragToMove>()->enabled(), false);
    EXPECT_EQ(root->getComponent<PinchToScale>()->enabled(), false);

    // With drag gone too, enabling fails before it reaches pinch, which keeps the false left by
    // the call above.
    root->getComponent<DragToMove>()->destroy();
    step();
    EXPECT_EQ(errorOf(&SpecimenRoot::EnableTouch), ErrorKind::NullReference);
    EXPECT_EQ(root->getComponent<PinchToScale>()->enabled(), false); // stopped at the first
}

TEST_F(SpecimenRootTest, TheLastRootCreatedWinsAndADestroyedRootSwitchesNothing) {
    auto& second = createObject("Second Specimen");
    second.addComponent<DragToMove>();
    second.addComponent<PinchToScale>();
    second.addComponent<TwistToRotate>();
    second.addComponent<SpecimenRoot>();
    // The new root takes over as soon as its component is added, without a frame in between.
    EXPECT_EQ(SpecimenRoot::root(), &second);
    SpecimenRoot::DisableTouch();
    EXPECT_EQ(switches(), (Switches{true, true, true}));
    EXPECT_FALSE(second.getComponent<PinchToScale>()->enabled());

    second.destroy();
    step();
    // The first root still exists but does not become current again, so the switch has nothing to
    // act on.
    EXPECT_EQ(SpecimenRoot::root(), nullptr);
    EXPECT_EQ(errorOf(&SpecimenRoot::DisableTouch), ErrorKind::NullReference);
    EXPECT_EQ(switches(), (Switches{true, true, true}));
}

TEST_F(SpecimenRootTest, SceneWiringReachesTheSwitchByName) {
    const TypeInfo& type = TypeRegistry::instance().get<SpecimenRoot>();
    auto* root_ = root->getComponent<SpecimenRoot>();
    // Looks the operation up by name and an empty argument list, then invokes it on the component;
    // the effect must match the direct static call.
    type.findOperation("DisableTouch", {})->invoke(*root_, {}, nullptr);
    EXPECT_EQ(switches(), (Switches{false, false, false}));
    type.findOperation("EnableTouch", {})->invoke(*root_, {}, nullptr);
    EXPECT_EQ(switches(), (Switches{true, true, true}));
}

} // namespace
} // namespace refit
