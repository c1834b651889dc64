/*
 * Runs coroutines on a component and checks in which frame each wait ends. The routines write
 * their progress through pointers to vectors or counters owned by the test, which then steps the
 * world and compares. Waits follow either scaled or real time, and a routine's life is bound to
 * its object being active and not destroyed.
 */
#include "platform/Recorder.h"
#include "support/TestWorld.h"

using namespace refit;
using namespace refit::test;

namespace {

class RoutineTest : public WorldTest {
protected:
    // The closing step takes the recorder through its first frame, so the tests start their
    // routines on a component that is already running.
    RoutineTest() {
        registerTestTypes();
        journal().clear();
        rec = &createObject("R").addComponent<Recorder>();
        step();
    }
    Recorder* rec;
};

// The coroutine keeps only the pointer, so the vector has to outlive the routine or the routine
// has to be stopped first.
Routine steps(std::vector<std::string>* out, double seconds, bool real) {
    out->push_back("start");
    co_await nextFrame();
    out->push_back("frame");
    if (real)
        co_await waitRealSeconds(seconds);
    else
        co_await waitSeconds(seconds);
    out->push_back("waited");
}

TEST_F(RoutineTest, StartRunsToTheFirstWaitAndWaitsResumeInLaterFrames) {
    std::vector<std::string> out;
    RoutineHandle h = rec->startRoutine(steps(&out, 0.1, false));
    EXPECT_EQ(out, (std::vector<std::string>{"start"}));
    // This frame resumes nextFrame and begins the 0.1 s wait, but its own 0.05 s does not count.
    // The next two steps give 0.05 and 0.1 s, so the wait ends in the third.
    step(0.05f);
    EXPECT_EQ(out.size(), 2u);
    step(0.05f);
    EXPECT_EQ(out.size(), 2u) << "0.05 s of the 0.1 s wait have passed";
    step(0.05f);
    EXPECT_EQ(out.back(), "waited");
    EXPECT_FALSE(h.running());
}

// nextFrame counts frames, not time, so both routines get past it at scale 0. Only the wait on
// scaled time then stands still.
TEST_F(RoutineTest, ScaledWaitStallsAtTimeScaleZeroAndRealWaitDoesNot) {
    std::vector<std::string> scaled, real;
    rec->startRoutine(steps(&scaled, 0.5, false));
    rec->startRoutine(steps(&real, 0.5, true));
    world->setTimeScale(0);
    advance(1.0, 0.1f);
    EXPECT_EQ(scaled.back(), "frame");
    EXPECT_EQ(real.back(), "waited");
}

TEST_F(RoutineTest, RealWaitsIgnoreTheTimeScaleAndScaledWaitsFollowIt) {
    struct Case {
        float timeScale;
        double realSeconds; // real time stepped after the first frame
        bool scaledDone, realDone;
    };
    // 0.5 s waits; the frame that starts them is 0.1 s long and counts for neither.
    const Case cases[] = {{2.0f, 0.3, true, false},
                          {2.0f, 0.6, true, true},
                          {0.5f, 0.6, false, true},
                          {0.5f, 1.1, true, true}};
    // The scaled wait sees real time multiplied by the scale: at 2.0, 0.3 s count as 0.6 and
    // finish it, while the real wait still lacks 0.2 s. At 0.5, 0.6 s count as only 0.3, and 1.1 s
    // as 0.55.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.timeScale << ", " << c.realSeconds);
        world->setTimeScale(c.timeScale);
        std::vector<std::string> scaled, real;
        rec->startRoutine(steps(&scaled, 0.5, false));
        rec->startRoutine(steps(&real, 0.5, true));
        step(0.1f);
        advance(c.realSeconds, 0.05f);
        EXPECT_EQ(scaled.back() == "waited", c.scaledDone);
        EXPECT_EQ(real.back() == "waited", c.realDone);
        // Some cases leave a routine waiting that points at this iteration's vectors. Stopping it
        // here keeps it from writing to them after they are gone.
        rec->stopAllRoutines();
    }
    world->setTimeScale(1);
}

Routine inner(std::vector<std::string>* out) {
    out->push_back("inner start");
    co_await waitSeconds(0.2);
    out->push_back("inner end");
}

Routine outer(std::vector<std::string>* out) {
    out->push_back("outer start");
    // Awaiting runs the inner routine at once up to its own first wait, which is why "inner start"
    // is there before any frame has run.
    co_await inner(out);
    out->push_back("outer end");
}

TEST_F(RoutineTest, NestedRoutineIsAwaitedAndTheParentGoesOnInTheSameFrame) {
    std::vector<std::string> out;
    rec->startRoutine(outer(&out));
    EXPECT_EQ(out, (std::vector<std::string>{"outer start", "inner start"}));
    // This wait began between frames, so both steps count in full: 0.1 + 0.1 reaches 0.2 in the
    // second, and the parent resumes in that same frame.
    step(0.1f);
    step(0.1f);
    EXPECT_EQ(out,
              (std::vector<std::string>{"outer start", "inner start", "inner end", "outer end"}));
}

Routine forever(int* count) {
    for (;;) {
        ++*count;
        co_await nextFrame();
    }
}

// The count is 1 from the start itself and 3 after two frames with the component disabled.
// Deactivating the object ends the routine for good, since activating it again does not resume it.
// The second start makes 4, and destroying the object stops that routine before it runs again.
TEST_F(RoutineTest, RoutinesEndWithDeactivationAndDestructionButNotWithDisabling) {
    int count = 0;
    rec->startRoutine(forever(&count));
    rec->setEnabled(false);
    stepFrames(2);
    EXPECT_EQ(count, 3) << "disabling a component leaves its routines running";
    rec->sceneObject().setActive(false);
    stepFrames(2);
    EXPECT_EQ(count, 3);
    rec->sceneObject().setActive(true);
    rec->startRoutine(forever(&count));
    rec->sceneObject().destroy();
    stepFrames(3);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(world->routines().count(), 0u);
}

Routine throwing(Recorder* r) {
    // Waiting first moves the failure out of startRoutine and into the resume during a frame.
    co_await nextFrame();
    r->Fail();
}

TEST_F(RoutineTest, ErrorInARoutineStepIsLogged) {
    // The name given here is what the log shows after the component's type, as in
    // "Recorder.Throwing".
    rec->startRoutine(throwing(rec), "Throwing");
    step();
    ASSERT_EQ(logTexts(LogLevel::Error).size(), 1u);
    EXPECT_EQ(logTexts(LogLevel::Error)[0], "NullReferenceError in Recorder.Throwing: reference to "
                                            "Target is empty or destroyed");
}

TEST_F(RoutineTest, ThousandRoutinesWakeInTheSameFrame) {
    // The vector gets its full size up front, because the routines hold pointers to its elements
    // and growing it would move them.
    std::vector<std::vector<std::string>> outs(1000);
    for (auto& o : outs)
        rec->startRoutine(steps(&o, 0.1, false));
    step(0.1f); // past nextFrame
    step(0.1f);
    for (auto& o : outs)
        ASSERT_EQ(o.back(), "waited");
}

} // namespace
