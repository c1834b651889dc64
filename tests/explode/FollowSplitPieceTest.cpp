/*
 * Checks that a follower moves its object along with the piece that a Spliter split out last. The
 * specimen is stepped forward and back, and after each step the marker must be displaced in world
 * space by as much as the followed piece, or be back at its start when none is out.
 */
#include "ExplodeTest.h"

#include "explode/FollowSplitPiece.h"

namespace refit::test {
namespace {

class FollowSplitPieceTest : public ExplodeTest {};

TEST_F(FollowSplitPieceTest, MovesWithThePieceOutLastAndBackWhenNoneIsOut) {
    Spliter& spliter = buildSpecimen(fivePieces());
    spliter.doInitialSplitAnimation = false;
    root->setLocalScale({2, 2, 2}); // offsets are in world space, whatever the pieces' parent
    SceneObject& marker = createObject("Marker Root", root);
    marker.setLocalPosition({0.1f, 0.2f, 0.3f});
    auto& follow = marker.addComponent<FollowSplitPiece>();
    follow.spliter = spliter;
    step(Dt);
    // Taken before any split, as the base to which each case adds the followed piece's
    // displacement.
    Vec3 start = marker.position();

    struct Case {
        const char* what;
        int steps; // SplitNext (+) or SplitPrevious (-) calls
        int piece; // the piece followed, -1 none
    };
    // The rows run on one specimen and build on each other: the last index goes 0, 1, 0, -1.
    const Case cases[] = {{"first piece out", 1, 0},
                          {"second piece out", 1, 1},
                          {"back to the first", -1, 0},
                          {"none out", -1, -1}};
    for (const Case& c : cases) {
        for (int k = 0; k < std::abs(c.steps); ++k)
            c.steps > 0 ? spliter.SplitNext() : spliter.SplitPrevious();
        advance(2, Dt);
        Vec3 expected = start;
        if (c.piece >= 0) {
            SceneObject& p = *pieces[static_cast<std::size_t>(c.piece)];
            // Rest places are local to the root, so they are converted before subtracting; with
            // the scale of 2 a local move of 0.3 counts as 0.6 here.
            expected += p.position() - root->transformPoint(
                                           spliter.GetInitialPositionOfSplitableElements(c.piece));
            EXPECT_GT(glm::length(expected - start), 0.1f) << c.what; // it did move out
        }
        EXPECT_NEAR(glm::length(marker.position() - expected), 0.0f, 1e-4f) << c.what;
    }
}

TEST_F(FollowSplitPieceTest, WithoutASpliterItIsOneErrorNamingTheObject) {
    createObject("Marker Root").addComponent<FollowSplitPiece>();
    clearLog();
    stepFrames(3, Dt);
    // Three frames, yet one entry: the error is not repeated each frame.
    EXPECT_EQ(logTexts(LogLevel::Error),
              (std::vector<std::string>{"Marker Root: FollowSplitPiece has no spliter"}));
}

} // namespace
} // namespace refit::test
