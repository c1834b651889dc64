/*
 * Runs moves and turns through whole frames of a test world and checks where objects stand after a
 * known number of steps. A tween is started on an object, the world's steps carry it forward, and
 * at its end the system calls an operation by name on the object's components, which a probe
 * component counts. Frames last 0.025 seconds, so expected positions can be worked out by hand.
 * Later tests cover pauses, time scale, destroyed objects and times that are not usable numbers.
 */
#include "platform/tween/TweenSystem.h"
#include "platform/tween/RegisterTween.h"

#include "platform/core/Errors.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace refit {
namespace {

// Answers the tween completion calls, by name like any component.
class CompletionProbe : public Component {
    REFIT_TYPE(CompletionProbe, Component)

public:
    int done = 0;
    void Done() { ++done; }
    // Throws from inside a completion call, to show how the system copes with a failing operation.
    void Fail() { throwNullReference("probe target"); }
    // Starts the same move again, as continuous tweens do.
    void Again() {
        ++done;
        // Names itself as the completion, so the chain goes on until the world ends. The call
        // arrives while the system is finishing the old move, so starting a new one has to work at
        // that moment.
        world().system<TweenSystem>().moveTo(
            sceneObject(), {.position = sceneObject().localPosition() + Vec3(1, 0, 0),
                            .isLocal = true,
                            .time = 0.1f,
                            .easeType = EaseType::Linear,
                            .onComplete = "Again"});
    }
};

// Completion looks operations up by these strings; one that is not bound here cannot be found by
// name.
void CompletionProbe::bind(TypeBuilder<CompletionProbe>& t) {
    t.op("Done", &CompletionProbe::Done)
        .op("Fail", &CompletionProbe::Fail)
        .op("Again", &CompletionProbe::Again);
}

class TweenSystemTest : public test::WorldTest {
protected:
    // Runs after the base constructor, so the world already exists, but before a test adds a probe
    // or starts a tween.
    TweenSystemTest() {
        registerTween(TypeRegistry::instance());
        TypeRegistry::instance().add<CompletionProbe>();
    }
    TweenSystem& tweens() { return world->system<TweenSystem>(); }
    static constexpr float Dt = 0.025f; // divides the tween times below exactly
};

// With a linear curve the distance covered is proportional to time, so expected positions are
// plain fractions of the way.
MoveOptions linearLocal(Vec3 to, float time, float delay = 0) {
    MoveOptions m;
    m.position = to;
    m.isLocal = true;
    m.time = time;
    m.easeType = EaseType::Linear;
    m.delay = delay;
    return m;
}

// A turn with the library's defaults (own space, exponential ease-out, no delay).
RotateOptions turn(Vec3 axis, float degrees, float time) {
    RotateOptions r;
    r.axis = axis;
    r.degrees = degrees;
    r.time = time;
    return r;
}

TEST_F(TweenSystemTest, MoveFollowsItsCurveAndEndsExactlyOnTheDestination) {
    auto& o = createObject("Piece");
    o.setLocalPosition({1, 0, 0});
    tweens().moveTo(o, linearLocal({3, 0, 0}, 0.2f));
    step(Dt);
    // One frame of eight: 1 + 2 * 0.025 / 0.2 = 1.25.
    EXPECT_NEAR(o.localPosition().x, 1.25f, 1e-5f);
    stepFrames(3, Dt); // 0.1 of 0.2 seconds
    EXPECT_NEAR(o.localPosition().x, 2.0f, 1e-5f);
    // Seven frames make 0.175 seconds, so the move is still short of its end and still counted as
    // running.
    stepFrames(3, Dt);
    EXPECT_LT(o.localPosition().x, 3.0f);
    EXPECT_TRUE(tweens().isTweening(o));
    step(Dt);
    // Compared exactly: the eighth frame has to put the object on the destination itself, not on a
    // value rounded by interpolation.
    EXPECT_EQ(o.localPosition(), Vec3(3, 0, 0));
    EXPECT_FALSE(tweens().isTweening(o));
    EXPECT_EQ(tweens().count(), 0u);
}

TEST_F(TweenSystemTest, DelayHoldsTheObjectThenMovesFromWhereItIsWhenTheDelayEnds) {
    auto& o = createObject("Piece");
    // The delay and the move take 0.1 seconds each, which is four frames of waiting and then four
    // of moving.
    tweens().moveTo(o, linearLocal({0, 2, 0}, 0.1f, 0.1f));
    step(Dt);
    o.setLocalPosition({0, 1, 0}); // moved by someone else during the delay
    stepFrames(3, Dt);
    EXPECT_EQ(o.localPosition(), Vec3(0, 1, 0));
    stepFrames(2, Dt);
    // Two of the four moving frames: half way from 1 to 2. A start position taken when the move
    // was requested would give 1.0 instead.
    EXPECT_NEAR(o.localPosition().y, 1.5f, 1e-5f);
    stepFrames(2, Dt);
    EXPECT_EQ(o.localPosition(), Vec3(0, 2, 0));
}

TEST_F(TweenSystemTest, WorldMoveReachesAWorldPositionUnderAMovedParent) {
    auto& parent = createObject("Parent");
    parent.setLocalPosition({10, 0, 0});
    parent.setLocalScale(Vec3(2));
    auto& o = createObject("Child", &parent);
    MoveOptions m;
    m.position = {0, 4, 0};
    m.time = 0.1f;
    m.easeType = EaseType::EaseInOutQuad;
    tweens().moveTo(o, m);
    // Six frames are 0.15 seconds, enough for a move of 0.1.
    stepFrames(6, Dt);
    EXPECT_NEAR(glm::distance(o.position(), Vec3(0, 4, 0)), 0.0f, 1e-5f);
    // The parent's offset and scale are undone: (0 - 10) / 2 = -5 and 4 / 2 = 2.
    EXPECT_NEAR(glm::distance(o.localPosition(), Vec3(-5, 2, 0)), 0.0f, 1e-5f);
}

TEST_F(TweenSystemTest, NewMoveReplacesTheRunningOneAndStopLeavesTheObjectWhereItIs) {
    auto& o = createObject("Piece");
    auto& probe = o.addComponent<CompletionProbe>();
    auto first = linearLocal({10, 0, 0}, 0.2f);
    first.onComplete = "Done";
    tweens().moveTo(o, first);
    // Three frames of eight bring the object to x = 3.75, so the second move starts from there and
    // has to cancel x as well.
    stepFrames(3, Dt);
    tweens().moveTo(o, linearLocal({0, 0, -1}, 0.1f));
    EXPECT_EQ(tweens().count(), 1u);
    advance(0.5, Dt);
    EXPECT_EQ(o.localPosition(), Vec3(0, 0, -1));
    EXPECT_EQ(probe.done, 0); // the replaced move's completion never comes

    tweens().moveTo(o, linearLocal({0, 0, 1}, 0.2f));
    // A turn does not replace a move. Both run on the object together, and one stop has to end
    // both.
    tweens().rotateAdd(o, turn({0, 1, 0}, 90, 0.2f));
    stepFrames(5, Dt);
    Vec3 where = o.localPosition();
    Quat turned = o.localRotation();
    tweens().stop(o);
    EXPECT_EQ(tweens().count(), 0u);
    // Half a second is longer than either tween had left, so a leftover would show as a change.
    advance(0.5, Dt);
    EXPECT_EQ(o.localPosition(), where);
    EXPECT_EQ(o.localRotation(), turned);
}

TEST_F(TweenSystemTest, CompletionCallsTheNamedOperationOnEveryComponentThatOffersIt) {
    auto& o = createObject("Piece");
    auto& a = o.addComponent<CompletionProbe>();
    // Two components of the same type: both must be called, once each, not just the first one
    // found.
    auto& b = o.addComponent<CompletionProbe>();
    auto move = linearLocal({1, 0, 0}, 0.05f);
    move.onComplete = "Done";
    tweens().moveTo(o, move);
    advance(0.2, Dt);
    EXPECT_EQ(a.done, 1);
    EXPECT_EQ(b.done, 1);
    EXPECT_TRUE(logTexts().empty());
}

TEST_F(TweenSystemTest, CompletionFailuresAreLoggedAndDoNotStopOtherTweens) {
    auto& failing = createObject("Failing");
    failing.addComponent<CompletionProbe>();
    // Has no probe, so the completion named for it finds no component to answer.
    auto& silent = createObject("Silent");
    auto& other = createObject("Other");
    auto& otherProbe = other.addComponent<CompletionProbe>();

    auto fail = linearLocal({1, 0, 0}, 0.05f);
    fail.onComplete = "Fail";
    tweens().moveTo(failing, fail);
    auto missing = linearLocal({1, 0, 0}, 0.05f);
    missing.onComplete = "Nobody";
    tweens().moveTo(silent, missing);
    auto done = linearLocal({1, 0, 0}, 0.05f);
    done.onComplete = "Done";
    // Started last and due in the same frame as the other two, so its completion shows that
    // neither a throw nor a missing operation cuts the work short.
    tweens().moveTo(other, done);
    advance(0.2, Dt);

    EXPECT_EQ(otherProbe.done, 1);
    // The throwing operation is logged as an error that names type and operation; the missing one
    // gives just a warning.
    auto errors = logTexts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("CompletionProbe.Fail"), std::string::npos) << errors[0];
    auto warnings = logTexts(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "TweenSystem: no component of \"Silent\" offers \"Nobody\" to call at "
                           "the end of a tween");
}

TEST_F(TweenSystemTest, TweensOfADestroyedObjectDropOut) {
    auto& o = createObject("Piece");
    o.addComponent<CompletionProbe>();
    auto move = linearLocal({1, 0, 0}, 0.2f);
    move.onComplete = "Done";
    tweens().moveTo(o, move);
    tweens().rotateAdd(o, turn({1, 0, 0}, 90, 0.2f));
    step(Dt);
    // Destroyed one frame into tweens of eight. The two steps that follow give the destruction and
    // the clean-up time to happen.
    o.destroy();
    step(Dt);
    step(Dt);
    EXPECT_EQ(tweens().count(), 0u);
    // A new object that takes over the freed handle slot starts with no tween of its own.
    auto& next = createObject("Next");
    EXPECT_FALSE(tweens().isTweening(next));
    tweens().moveTo(next, linearLocal({0, 1, 0}, 0.05f));
    advance(0.2, Dt);
    EXPECT_EQ(next.localPosition(), Vec3(0, 1, 0));
    // Neither the dropped completion nor the vanished object leaves a message.
    EXPECT_TRUE(logTexts().empty());
}

TEST_F(TweenSystemTest, TweenPausesWhileItsObjectIsInactive) {
    auto& parent = createObject("Parent");
    auto& o = createObject("Piece", &parent);
    tweens().moveTo(o, linearLocal({4, 0, 0}, 0.2f));
    stepFrames(4, Dt); // half way
    EXPECT_NEAR(o.localPosition().x, 2.0f, 1e-5f);
    // Switching off the parent is enough to pause the child's tween.
    parent.setActive(false);
    advance(1.0, Dt);
    EXPECT_NEAR(o.localPosition().x, 2.0f, 1e-5f);
    parent.setActive(true);
    // The second spent inactive does not count: the remaining half still takes its four frames.
    stepFrames(4, Dt);
    EXPECT_EQ(o.localPosition(), Vec3(4, 0, 0));
}

TEST_F(TweenSystemTest, TweensRunOnScaledTime) {
    auto& o = createObject("Piece");
    // At half speed a frame of 0.025 seconds moves the tween on by 0.0125, so a move of 0.1 takes
    // eight frames, not four.
    world->setTimeScale(0.5f);
    tweens().moveTo(o, linearLocal({1, 0, 0}, 0.1f));
    stepFrames(4, Dt); // 0.05 scaled seconds
    EXPECT_NEAR(o.localPosition().x, 0.5f, 1e-5f);
    stepFrames(4, Dt);
    EXPECT_EQ(o.localPosition(), Vec3(1, 0, 0));
}

TEST_F(TweenSystemTest, RotateAddTurnsInOwnSpaceMostlyAtTheStartAndAddsUp) {
    auto& o = createObject("Flipper");
    o.setLocalEulerAngles({0, 90, 0}); // own x is world -z now
    tweens().rotateAdd(o, turn({1, 0, 0}, 90, 2));
    step(Dt);
    advance(1.0, Dt);
    Quat halfway = o.localRotation();
    // Multiplying by the inverse of the starting rotation leaves just the turn made so far. At
    // about 1.025 of 2 seconds the curve stands near 1 - 2^-5.1 = 0.97, or some 87 degrees.
    float turned = glm::degrees(glm::angle(glm::inverse(quatFromEuler({0, 90, 0})) * halfway));
    EXPECT_GT(turned, 85.0f); // exponential ease-out: almost all of it in the first half
    EXPECT_LT(turned, 90.0f);
    advance(1.5, Dt);
    // Multiplying on the right turns about the object's own axis; on the left it would turn about
    // the parent's. The absolute dot product is used because q and -q are the same rotation.
    Quat expected = quatFromEuler({0, 90, 0}) * glm::angleAxis(glm::radians(90.0f), Vec3(1, 0, 0));
    EXPECT_NEAR(std::abs(glm::dot(o.localRotation(), expected)), 1.0f, 1e-5f);

    // Four further quarter turns, two running at once, bring it back.
    auto& p = createObject("Other");
    // Both turns run over the same half second and must add up to 180 degrees. The loop below adds
    // two more, one after the other.
    for (int i = 0; i < 2; ++i)
        tweens().rotateAdd(p, turn({0, 0, 1}, 90, 0.5f));
    advance(1.0, Dt);
    for (int i = 0; i < 2; ++i) {
        tweens().rotateAdd(p, turn({0, 0, 1}, 90, 0.5f));
        advance(1.0, Dt);
    }
    // Four quarter turns multiply out to minus the identity quaternion, which is still no
    // rotation, hence the absolute value.
    EXPECT_NEAR(std::abs(glm::dot(p.localRotation(), Quat(1, 0, 0, 0))), 1.0f, 1e-5f);
}

TEST_F(TweenSystemTest, BadArgumentsEndTheTweenAtOnceInsteadOfRunningForEver) {
    auto& o = createObject("Piece");
    // A negative time counts as already over, so the object goes to its destination without a
    // warning.
    tweens().moveTo(o, linearLocal({1, 1, 1}, -1.0f));
    // Combines an axis of zero length with a time that is not a number; the expected warning is
    // about the axis.
    tweens().rotateAdd(o, turn({0, 0, 0}, 45, std::nanf("")));
    step(Dt);
    step(Dt);
    EXPECT_EQ(o.localPosition(), Vec3(1, 1, 1));
    EXPECT_EQ(o.localRotation(), Quat(1, 0, 0, 0));
    EXPECT_EQ(tweens().count(), 0u);
    EXPECT_EQ(logTexts(LogLevel::Warning),
              std::vector<std::string>{"TweenSystem::rotateAdd(): \"Piece\": the rotation axis "
                                       "has no length; nothing turns"});
}

TEST_F(TweenSystemTest, ExtremeTimesEndTheMoveOnItsDestination) {
    struct Case {
        float time;
        float delay;
    };
    // NaN compares false with everything, so a plain test for elapsed time reaching the duration
    // would not end such a tween. An infinite time or delay would not be reached either, and the
    // reciprocal of 1e-40 overflows a float.
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c : {Case{std::nanf(""), 0}, Case{inf, 0}, Case{1e-40f, 0}, Case{0.05f, inf},
                          Case{0.05f, std::nanf("")}}) {
        SCOPED_TRACE(testing::Message() << c.time << " after " << c.delay);
        // A new object starts at the origin in each round, so an earlier case cannot make a later
        // one pass.
        auto& o = createObject("Piece");
        tweens().moveTo(o, linearLocal({2, 0, 0}, c.time, c.delay));
        advance(0.1, Dt);
        EXPECT_EQ(o.localPosition(), Vec3(2, 0, 0));
        EXPECT_EQ(tweens().count(), 0u);
    }
}

TEST_F(TweenSystemTest, CompletionCanRestartTheMoveAndItKeepsItsPace) {
    auto& o = createObject("Mover");
    auto& probe = o.addComponent<CompletionProbe>();
    // Called directly to start the chain. That call raises the counter without a completed move,
    // so it is reset below.
    probe.Again();
    probe.done = 0;
    // A leg takes four frames, so ten legs need forty; the extra half frame keeps rounding in the
    // total from costing the last one.
    advance(1.0 + Dt / 2, Dt);
    // Each restart covers 0.1 s from the frame after it: ten legs in one second.
    EXPECT_EQ(probe.done, 10);
    // The eleventh leg is under way, and the restarts have not piled up.
    EXPECT_EQ(tweens().count(), 1u);
}

} // namespace
} // namespace refit
