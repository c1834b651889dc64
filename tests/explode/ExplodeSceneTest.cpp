/*
 * Runs the exploded-view scene from its file, pressing its buttons and checking what reaches the
 * slider, the spliter, the pieces and the dotted line. A click changes the slider's value and the
 * split index at once, while the pieces need time to travel, so the tests read the index directly
 * and advance the world before looking at positions. Pieces are numbered in model order but split
 * in reverse, and the expected values convert between the two.
 */
#include "explode/DrawDottedLine.h"
#include "explode/RegisterExplode.h"
#include "explode/Spliter.h"
#include "platform/lines/DottedLineDrawer.h"
#include "platform/model/RegisterModel.h"
#include "platform/render/RegisterRender.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/toolkit/RegisterUi.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace refit {
namespace {

// The exhibit's exploded-view scene with the generated specimen, driven by its buttons.
class ExplodeSceneTest : public test::WorldTest {
protected:
    // The types are registered before the scene is loaded, since its components are created from
    // the registry. One frame then runs before the components are looked up; the pointers may be
    // null, so the tests assert them before use.
    ExplodeSceneTest() {
        auto& registry = TypeRegistry::instance();
        registerRender(registry);
        registerUi(registry);
        registerModel(registry);
        registerExplode(registry);
        world->loadScene("scenes/explode.json");
        world->step(Dt);
        spliter = world->findComponent<Spliter>();
        line = world->findComponent<DrawDottedLine>();
        drawer = DottedLineDrawer::instance(*world);
    }
    void click(const std::string& button) {
        world->findObject("Explode Canvas/" + button)->getComponent<Button>()->Click();
    }
    // Pads the number to three digits to match the node names: 7 gives Piece_007, 42 gives
    // Piece_042 and 102 gives Piece_102.
    SceneObject& pieceAt(int i) {
        auto* p = world->findObject("Specimen/Specimen/Piece_" +
                                    std::string(i < 10    ? "00"
                                                : i < 100 ? "0"
                                                          : "") +
                                    std::to_string(i));
        EXPECT_NE(p, nullptr) << i;
        return *p;
    }
    static constexpr float Dt = 1.0f / 60;
    Spliter* spliter = nullptr;
    DrawDottedLine* line = nullptr;
    DottedLineDrawer* drawer = nullptr;
};

TEST_F(ExplodeSceneTest, LoadsTheSpecimenAsOneHundredAndThreePieces) {
    ASSERT_NE(spliter, nullptr);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(spliter->NumberOfSplittableChild(), 103);
    // An index of -1 means that no piece is split yet; the valid indices run from 0 to 102.
    EXPECT_EQ(spliter->LastSplittedIndex(), -1);
    EXPECT_FALSE(line->updateDraw);
    // The streamed front() is evaluated only when the check fails, which is when the list has an
    // entry to show.
    EXPECT_TRUE(logTexts(LogLevel::Error).empty()) << logTexts(LogLevel::Error).front();
    EXPECT_TRUE(logTexts(LogLevel::Warning).empty()) << logTexts(LogLevel::Warning).front();
}

TEST_F(ExplodeSceneTest, ButtonsDriveTheSliderAndTheSliderDrivesTheExplodedView) {
    ASSERT_NE(spliter, nullptr);
    auto* slider = world->findObject("Explode Canvas/Piece Slider")->getComponent<Slider>();
    click("Next Button");
    // The first press goes from the unsplit state to 0, so slider value 0 already stands for one
    // piece moved out.
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(spliter->LastSplittedIndex(), 0);
    world->advance(1.0, Dt);
    // Reversed order: piece 0 of the split order is the last node of the model.
    SceneObject& first = pieceAt(102);
    EXPECT_EQ(spliter->GetLastSplittedChild(), &first);
    EXPECT_TRUE(line->updateDraw);
    ASSERT_FALSE(drawer->dots().empty());
    // The dots run from the piece's rest place to where it is now, so the line shows where the
    // piece came from.
    EXPECT_NEAR(glm::distance(drawer->dots().back(), first.position()), 0.0f, 1e-5f);
    EXPECT_NEAR(
        glm::distance(drawer->dots().front(), spliter->GetInitialPositionOfSplitableElements(0)),
        0.0f, 1e-5f);

    click("Last Button");
    EXPECT_EQ(spliter->LastSplittedIndex(), 102);
    world->advance(2.0, Dt);
    // At the last index every piece but the final one in split order has been switched off. That
    // final one is number 102 in the order, which is Piece_000 in the model.
    for (int i = 1; i < 103; ++i)
        EXPECT_FALSE(pieceAt(i).activeSelf()) << i;
    EXPECT_TRUE(pieceAt(0).activeSelf());
    click("Next Button"); // at the end: nothing happens
    EXPECT_EQ(slider->value(), 102);

    // Going back to the start must undo everything: all 103 pieces are active again and at rest.
    click("First Button");
    EXPECT_EQ(spliter->LastSplittedIndex(), -1);
    world->advance(2.0, Dt);
    for (int i = 0; i < 103; ++i) {
        EXPECT_TRUE(pieceAt(i).activeSelf()) << i;
        // Node i has split index 102 - i, so Piece_102 is compared with rest place 0 and Piece_000
        // with rest place 102.
        EXPECT_NEAR(glm::distance(pieceAt(i).localPosition(),
                                  spliter->GetInitialPositionOfSplitableElements(102 - i)),
                    0.0f, 1e-5f)
            << i;
    }

    // Reaches the same index as the Last button, but here the positions are checked: each piece
    // must stand more than 0.1 from its rest place after one second.
    click("All Out Button");
    EXPECT_EQ(spliter->LastSplittedIndex(), 102);
    world->advance(1.0, Dt);
    for (int i = 0; i < 103; ++i)
        EXPECT_GT(glm::distance(pieceAt(i).localPosition(),
                                spliter->GetInitialPositionOfSplitableElements(102 - i)),
                  0.1f)
            << i;
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

} // namespace
} // namespace refit
