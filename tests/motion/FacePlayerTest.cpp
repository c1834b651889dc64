/*
 * Steps a sign with a FacePlayer and compares its axes with the direction to the player, who is
 * moved, put on the same spot and destroyed.
 */
#include "motion/FacePlayer.h"

#include "motion/MotionTest.h"

namespace refit::test {
namespace {

class FacePlayerTest : public MotionTest {};

TEST_F(FacePlayerTest, TheForwardAxisFollowsThePlayerWithTheWorldUpAsUp) {
    auto& player = createObject("Player");
    auto& o = createObject("Sign");
    o.setPosition({1, 0, 1});
    o.addComponent<FacePlayer>().player = player;
    // From the sign at (1, 0, 1) these lie straight ahead, to the side, higher up and straight
    // behind. The raised one makes the sign pitch, which must not tilt its right axis.
    const Vec3 places[] = {{1, 0, 5}, {-3, 0, 1}, {4, 2, -2}, {1, 0, -7}};
    for (Vec3 p : places) {
        SCOPED_TRACE(testing::Message() << p.x << " " << p.y << " " << p.z);
        player.setPosition(p);
        step();
        EXPECT_VEC3_NEAR(o.forward(), glm::normalize(p - o.position()), 1e-5f);
        // Upright: its right axis stays horizontal.
        EXPECT_NEAR(o.right().y, 0.0f, 1e-5f);
        EXPECT_GT(o.up().y, 0.0f);
    }
}

TEST_F(FacePlayerTest, WithoutAPlayerTheRotationStaysAndOneWarningIsLogged) {
    auto& o = createObject("Sign");
    const Quat start = turn(20, {0, 1, 0});
    o.setRotation(start);
    auto& face = o.addComponent<FacePlayer>();
    stepFrames(5);
    EXPECT_ROTATION_NEAR(o.rotation(), start, 1e-4f);
    // Five frames without a player give a single line, so the warning is not repeated per frame.
    EXPECT_EQ(logTexts(LogLevel::Warning),
              (std::vector<std::string>{"FacePlayer on \"Sign\" has no player to face"}));
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());

    // A player on the object's own position gives no direction to face.
    auto& player = createObject("Player");
    face.player = player;
    step();
    EXPECT_ROTATION_NEAR(o.rotation(), start, 1e-4f);
    player.setPosition({0, 0, -1});
    step();
    EXPECT_VEC3_NEAR(o.forward(), Vec3(0, 0, -1), 1e-5f);
    player.destroy();
    stepFrames(3);
    // The count covers the whole test: only one more warning has come since the first, although
    // three frames follow the player's destruction.
    EXPECT_EQ(logTexts(LogLevel::Warning).size(), 2u);
}

} // namespace
} // namespace refit::test
