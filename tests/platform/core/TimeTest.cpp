/*
 * Drives a test world frame by frame with chosen frame lengths and reads its clock back. Each test
 * steps the world, then compares the time fields, or the frame and fixed-step counts kept by
 * components, with values worked out by hand. Scale and pause act on the world, so they hold for
 * later steps of the same test until set again.
 */
#include "platform/Recorder.h"
#include "support/TestWorld.h"

#include <cmath>
#include <limits>

using namespace refit;
using namespace refit::test;

namespace {

class Stepper : public Component {
    REFIT_TYPE(Stepper, Component)

public:
    int fixedSteps = 0;
    void onFixedStep() override { ++fixedSteps; }
};
void Stepper::bind(TypeBuilder<Stepper>&) {}

class TimeTest : public WorldTest {
protected:
    TimeTest() {
        TypeRegistry::instance().add<Stepper>();
        registerTestTypes();
    }
};

// Scaled time is the capped frame length times the scale, so the stall yields half the maximum,
// not 1.0 s. Real time is neither capped nor scaled: 0.1 + 2.0 = 2.1.
TEST_F(TimeTest, ScaledDeltaIsCappedAndScaledWhileRealTimeRunsOn) {
    world->setTimeScale(0.5f);
    step(0.1f);
    EXPECT_FLOAT_EQ(world->time().deltaTime, 0.05f);
    EXPECT_FLOAT_EQ(world->time().unscaledDeltaTime, 0.1f);
    step(2.0f); // a stall: the scaled step is capped
    EXPECT_FLOAT_EQ(world->time().deltaTime, 0.5f * world->time().maximumDeltaTime);
    EXPECT_NEAR(world->time().realTime, 2.1, 1e-6);
    world->setTimeScale(0);
    step(0.1f);
    EXPECT_EQ(world->time().deltaTime, 0.0f);
}

TEST_F(TimeTest, FixedStepsFollowScaledTime) {
    auto& s = createObject("S").addComponent<Stepper>();
    step(0.1f); // first frame: the component starts; 5 fixed steps of 0.02 s
    EXPECT_EQ(s.fixedSteps, 5);
    // Time too short for a fixed step carries over: two frames of 0.01 s add up to one step of
    // 0.02 s, the sixth.
    step(0.01f);
    step(0.01f);
    EXPECT_EQ(s.fixedSteps, 6);
    world->setTimeScale(0);
    stepFrames(10, 0.1f);
    EXPECT_EQ(s.fixedSteps, 6);
}

TEST_F(TimeTest, PausedWorldRunsNoFrames) {
    auto& r = createObject("R").addComponent<Recorder>();
    step();
    world->setPaused(true);
    stepFrames(3);
    EXPECT_EQ(r.frames, 1);
    world->setPaused(false);
    step();
    EXPECT_EQ(r.frames, 2);
}

} // namespace

namespace {

class FailingSystem : public refit::WorldSystem {
public:
    // The world is taken but not kept, as render needs nothing from it.
    explicit FailingSystem(refit::World&) {}
    void render() override { throw std::runtime_error("the shader did not compile"); }
};

// The system throws in each of the two frames, so two errors are logged while the recorder still
// counts both frames.
TEST_F(TimeTest, AFailingModuleIsLoggedAndTheFrameGoesOn) {
    auto& r = createObject("R").addComponent<Recorder>();
    world->system<FailingSystem>();
    stepFrames(2);
    EXPECT_EQ(r.frames, 2);
    ASSERT_EQ(logTexts(LogLevel::Error).size(), 2u);
    EXPECT_EQ(logTexts(LogLevel::Error)[0],
              "Exception in FailingSystem.render: the shader did not compile");
}

} // namespace

namespace {

TEST_F(TimeTest, FrameTimesAndScalesThatAreNotUsableAdvanceNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float dt : {nan, inf, -inf, -1.0f, 0.0f}) {
        SCOPED_TRACE(dt);
        double before = world->time().time;
        step(dt);
        EXPECT_EQ(world->time().deltaTime, 0.0f);
        EXPECT_EQ(world->time().unscaledDeltaTime, 0.0f);
        EXPECT_EQ(world->time().time, before);
    }
    world->setTimeScale(1e308);
    EXPECT_EQ(world->time().timeScale, refit::World::MaxTimeScale);
    // NaN comes right after the clamped 1e308, so the expected scale is the one already set. A
    // negative scale, in contrast, becomes 0.
    world->setTimeScale(std::nan(""));
    EXPECT_EQ(world->time().timeScale, refit::World::MaxTimeScale);
    world->setTimeScale(-3);
    EXPECT_EQ(world->time().timeScale, 0.0f);
}

} // namespace
