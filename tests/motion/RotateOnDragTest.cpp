#include "motion/RotateOnDrag.h"

#include "motion/MotionTest.h"

namespace refit::test {
namespace {

class RotateOnDragTest : public MotionTest {
protected:
    // Moves the pointer so that this frame's axes read (mouseX, mouseY), then delivers the drag.
    void drag(SceneObject& o, float mouseX, float mouseY) {
        input().axisSensitivity = 0.1f;
        const Vec2 from = input().pointerPosition();
        // Screen y grows downwards; "Mouse Y" is positive upwards.
        input().pointerMove(from + Vec2(mouseX, -mouseY) * 10.0f);
        step();
        o.getComponent<RotateOnDrag>()->onDragged();
    }
};

TEST_F(RotateOnDragTest, TurnsAboutTheWorldAxesByTheFramesPointerMovement) {
    struct Case {
        float rotSpeed, mouseX, mouseY;
        float aboutUp, aboutRight; // degrees
    };
    const Case cases[] = {
        {100, 1, 0, -1.7453292f, 0},
        {160, 1, 0, -2.7925268f, 0},
        {100, 0, 1, 0, 1.7453292f},
        {100, -2, -0.5f, 3.4906585f, -0.8726646f},
        {0, 3, 3, 0, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotSpeed << " " << c.mouseX << " " << c.mouseY);
        auto& o = createObject("Piece");
        // Tilted, so that its own axes differ from the world's.
        const Quat start = turn(35, {0, 0, 1});
        o.setRotation(start);
        o.addComponent<RotateOnDrag>().rotSpeed = c.rotSpeed;
        drag(o, c.mouseX, c.mouseY);
        const Quat expected = turn(c.aboutRight, {1, 0, 0}) * turn(c.aboutUp, {0, 1, 0}) * start;
        EXPECT_ROTATION_NEAR(o.rotation(), expected, 1e-3f);
        o.destroy();
        step();
    }
}

TEST_F(RotateOnDragTest, NoPointerMovementNoTurn) {
    auto& o = createObject("Piece");
    o.addComponent<RotateOnDrag>();
    step();
    o.getComponent<RotateOnDrag>()->onDragged();
    EXPECT_ROTATION_NEAR(o.rotation(), Quat(1, 0, 0, 0), 1e-4f);
}

} // namespace
} // namespace refit::test
