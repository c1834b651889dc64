/*
 * Drags an object with one finger and checks that it moves by the finger's whole offset on screen
 * while keeping its depth, and that two fingers leave it where it is.
 */
#include "platform/gesture/DragToMove.h"

#include "gesture/GestureFixture.h"

namespace refit::test {
namespace {

class DragToMoveTest : public GestureTest {};

TEST_F(DragToMoveTest, TheObjectStaysUnderTheFinger) {
    SceneObject& o = createObject("Specimen");
    o.setPosition({1, -1, 2});
    o.addComponent<DragToMove>();
    auto onScreen = [&](Vec3 world) {
        Vec3 p = camera->worldToScreenPoint(world);
        // World-to-screen y counts up from the bottom and touch y down from the top, hence the
        // flip on the 720-pixel-high screen.
        return Vec2(p.x, 720 - p.y);
    };
    Vec2 start = onScreen(o.position());
    fingers({start});
    fingers({start + Vec2(40, 0)});
    fingers({start + Vec2(100, -60)});
    Vec2 now = onScreen(o.position());
    EXPECT_NEAR(now.x, start.x + 100, 0.01f);
    EXPECT_NEAR(now.y, start.y - 60, 0.01f);
    EXPECT_NEAR(o.position().z, 2, 1e-4f); // in the plane that faces the camera

    // Two fingers are not its gesture.
    Vec3 before = o.position();
    fingers({start, {10, 10}});
    fingers({start + Vec2(50, 50), {10, 10}});
    EXPECT_EQ(o.position(), before);
}

} // namespace
} // namespace refit::test
