/*
 * Checks that the glow goes to the last piece taken out of a split specimen, moves on when another
 * piece becomes the last, and fades on request. The fixture links a five-piece specimen to the
 * glow component. The tests then split, let time pass, start or stop the glow, and read the colour
 * from the piece's own GlowObject.
 */
#include "../explode/ExplodeTest.h"

#include "highlight/GlowObject.h"
#include "highlight/PieceGlow.h"
#include "highlight/RegisterHighlight.h"

namespace refit::test {
namespace {

class PieceGlowTest : public ExplodeTest {
protected:
    PieceGlowTest() {
        registerHighlight(TypeRegistry::instance());
        spliter = &buildSpecimen(fivePieces());
        // Turned off before the first step, so the tests begin with no piece out.
        spliter->doInitialSplitAnimation = false;
        glow = &createObject("Highlight").addComponent<PieceGlow>();
        glow->spliter = *spliter;
        glow->GlowColor = {1, 0.5f, 0, 1};
        step(Dt);
    }
    // Null until StartGlow has first equipped that piece.
    GlowObject* glowOf(int i) const {
        return pieces[static_cast<std::size_t>(i)]->getComponent<GlowObject>();
    }
    Spliter* spliter = nullptr;
    PieceGlow* glow = nullptr;
};

TEST_F(PieceGlowTest, TheLastPieceOutGlowsAndStopsGlowingOnRequest) {
    glow->StartGlow(); // no piece out yet
    EXPECT_EQ(glow->glowingPiece(), nullptr);
    EXPECT_EQ(glowOf(0), nullptr);

    spliter->SplitNext();
    spliter->SplitNext();
    advance(1, Dt);
    glow->StartGlow();
    // Two splits bring out pieces 0 and 1, so index 1 is the last one and the only one equipped.
    ASSERT_NE(glowOf(1), nullptr);
    EXPECT_EQ(glowOf(0), nullptr);
    EXPECT_EQ(glow->glowingPiece(), pieces[1]);
    // Five seconds let the fade finish, so the colour can be compared exactly.
    advance(5, Dt);
    EXPECT_EQ(glowOf(1)->CurrentColor(), (Rgba{1, 0.5f, 0, 1}));

    glow->StopGlow();
    advance(5, Dt);
    // The component stays on the piece after the fade, only its colour is black.
    EXPECT_EQ(glowOf(1)->CurrentColor(), (Rgba{0, 0, 0, 1}));
    EXPECT_EQ(glow->glowingPiece(), nullptr);
}

TEST_F(PieceGlowTest, AnotherPieceTakesOverTheGlowAndAPieceIsEquippedOnce) {
    spliter->SplitNext();
    spliter->SplitNext();
    advance(1, Dt);
    glow->StartGlow();
    spliter->SplitPrevious(); // piece 1 goes back in, piece 0 is the last out
    advance(1, Dt);
    glow->StartGlow();
    // The repeated call on the same piece must reuse its GlowObject, hence the count of one below.
    glow->StartGlow();
    advance(5, Dt);
    EXPECT_EQ(glow->glowingPiece(), pieces[0]);
    EXPECT_EQ(glowOf(0)->CurrentColor(), (Rgba{1, 0.5f, 0, 1}));
    EXPECT_EQ(glowOf(1)->CurrentColor(), (Rgba{0, 0, 0, 1})) << "the previous piece faded out";
    EXPECT_EQ(pieces[0]->getComponents<GlowObject>().size(), 1u);
}

TEST_F(PieceGlowTest, WithoutASpliterItIsAnErrorNamingTheComponent) {
    glow->spliter = nullptr;
    EXPECT_THROW(
        try { glow->StartGlow(); } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("spliter of Highlight#PieceGlow"),
                      std::string::npos)
                << e.what();
            // Thrown again because EXPECT_THROW only sees an exception that leaves its statement.
            throw;
        },
        std::exception);
}

} // namespace
} // namespace refit::test
