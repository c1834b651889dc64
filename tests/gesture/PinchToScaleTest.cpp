#include "platform/gesture/PinchToScale.h"

#include "gesture/GestureFixture.h"

namespace refit::test {
namespace {

class PinchToScaleTest : public GestureTest {};

TEST_F(PinchToScaleTest, ScalesByTheSpreadWithinLimitsOfItsStartingScale) {
    SceneObject& o = createObject("Piece");
    o.setLocalScale({2, 1, 0.5f});
    auto& pinchGesture = o.addComponent<PinchToScale>();
    pinchGesture.minScale = 0.5f;
    pinchGesture.maxScale = 3;

    struct Frame {
        float spread;
        float multiple; // of the starting scale
    };
    const Frame frames[] = {
        {200, 1},                // fingers down
        {300, 1.5f}, {600, 3},   // out to the upper limit
        {800, 3},                // held there
        {400, 1.5f},             // in again from where it is
        {100, 0.5f}, {50, 0.5f}, // the lower limit
    };
    for (const Frame& f : frames) {
        fingers(pinch(f.spread));
        Vec3 s = o.localScale();
        EXPECT_NEAR(s.x, 2 * f.multiple, 1e-4f) << "spread " << f.spread;
        EXPECT_NEAR(s.y, 1 * f.multiple, 1e-4f) << "spread " << f.spread;
        EXPECT_NEAR(s.z, 0.5f * f.multiple, 1e-4f) << "spread " << f.spread;
    }
}

TEST_F(PinchToScaleTest, SensitivityIsAnExponentOnTheSpreadRatio) {
    SceneObject& o = createObject("Piece");
    auto& g = o.addComponent<PinchToScale>();
    g.sensitivity = 0.5f;
    fingers(pinch(100));
    fingers(pinch(400));
    EXPECT_NEAR(o.localScale().x, 2, 1e-4f);
    // Fingers on one point give no ratio.
    fingers({{640, 360}, {640, 360}});
    fingers({{640, 360}, {640, 360}});
    EXPECT_NEAR(o.localScale().x, 2, 1e-4f);
}

} // namespace
} // namespace refit::test
