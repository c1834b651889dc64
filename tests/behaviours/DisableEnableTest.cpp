/*
 * Checks a switch that sets two target objects to opposite states. Disable(true) turns the first
 * off and the second on, and Disable(false) does the reverse. The first target is set before the
 * second, which decides the result when both are one object or when one is empty.
 */
#include "behaviours/DisableEnable.h"

#include "behaviours/BehaviourTest.h"

namespace refit {
namespace {

using test::errorOf;

class DisableEnableTest : public test::BehaviourTest {
protected:
    DisableEnableTest()
        : a(createObject("A")), b(createObject("B")),
          behaviour(createObject("Switch").addComponent<DisableEnable>()) {}
    SceneObject& a;
    SceneObject& b;
    DisableEnable& behaviour;
};

TEST_F(DisableEnableTest, TheTwoTargetsTakeTurns) {
    struct Case {
        bool sameObject;
        bool toggle;
        bool firstActive;
        bool secondActive;
    };
    // In the third row the shared object is switched off as first target, then on as second, so
    // both read active.
    const Case cases[] = {
        {false, true, false, true},
        {false, false, true, false},
        // One object as both targets: the second assignment wins.
        {true, true, true, true},
        {true, false, false, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sameObject << c.toggle);
        behaviour.target1 = a;
        behaviour.target2 = c.sameObject ? a : b;
        behaviour.Disable(c.toggle);
        EXPECT_EQ(behaviour.target1->activeSelf(), c.firstActive);
        EXPECT_EQ(behaviour.target2->activeSelf(), c.secondActive);
    }
}

TEST_F(DisableEnableTest, AnEmptyFirstTargetStopsBeforeTheSecondIsSet) {
    behaviour.target2 = b;
    // Disable(true) would switch the second target on, so b staying inactive proves the call
    // stopped at the empty first target.
    b.setActive(false);
    EXPECT_EQ(errorOf([&] { behaviour.Disable(true); }), ErrorKind::NullReference);
    EXPECT_FALSE(b.activeSelf());

    behaviour.target1 = a;
    behaviour.target2 = nullptr;
    EXPECT_EQ(errorOf([&] { behaviour.Disable(true); }), ErrorKind::NullReference);
    EXPECT_FALSE(a.activeSelf()); // done before the failure stays done
}

} // namespace
} // namespace refit
