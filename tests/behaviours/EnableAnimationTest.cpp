/*
 * Runs EnableAnimation in a test world, where Trigger flips the animator's "Show" bool, Enable
 * flips the active flag of the animator's object, and the first frame turns both off. The
 * behaviour sits on an object of its own, so hiding the panel does not deactivate the behaviour
 * with it. Tests of the flips step once first, because a later first frame would undo them.
 */
#include "behaviours/EnableAnimation.h"

#include "behaviours/BehaviourTest.h"

namespace refit {
namespace {

class EnableAnimationTest : public test::BehaviourTest {
protected:
    EnableAnimationTest()
        : panel(createObject("Panel")), animator(panel.addComponent<Animator>()),
          behaviour(createObject("Switch").addComponent<EnableAnimation>()) {
        behaviour.animator = animator;
    }
    SceneObject& panel;
    Animator& animator;
    EnableAnimation& behaviour;
};

TEST_F(EnableAnimationTest, FirstFrameHidesThePanelWhateverTheSceneSet) {
    animator.SetBool("Show", true);
    step();
    EXPECT_FALSE(animator.GetBool("Show"));
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_TRUE(logTexts().empty());
}

TEST_F(EnableAnimationTest, TriggerAndEnableFlipAndComeBackInTwoCalls) {
    step();
    behaviour.Trigger();
    EXPECT_TRUE(animator.GetBool("Show"));
    behaviour.Trigger();
    EXPECT_FALSE(animator.GetBool("Show"));

    // Enable reads the object's own flag, not its parents'.
    auto& parent = createObject("Parent");
    panel.setParent(&parent);
    // The second Enable is the telling one: the panel's own flag is then true, so it goes off,
    // while a reading through the inactive parent would switch it on again.
    parent.setActive(false);
    behaviour.Enable();
    EXPECT_TRUE(panel.activeSelf());
    behaviour.Enable();
    EXPECT_FALSE(panel.activeSelf());
}

TEST_F(EnableAnimationTest, MissingAnimatorIsANullReferenceAtEachCall) {
    behaviour.animator = nullptr;
    step();
    auto errors = logTexts(LogLevel::Error);
    // Inside a frame the null reference ends up in the log, and step() returns normally.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("EnableAnimation.onFirstFrame"), std::string::npos) << errors[0];
    EXPECT_EQ(test::errorOf([&] { behaviour.Trigger(); }), ErrorKind::NullReference);
    EXPECT_EQ(test::errorOf([&] { behaviour.Enable(); }), ErrorKind::NullReference);
}

} // namespace
} // namespace refit
