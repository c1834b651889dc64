/*
 * Checks that pressing the preview trigger shows a copy of the piece split out last, held at the
 * origin while the original goes on moving, and that with no piece out it only logs a warning and
 * leaves the preview closed.
 */
#include "explode/preview/TriggerSpliterPreview.h"

#include "explode/preview/PreviewTest.h"

namespace refit::test {
namespace {

class TriggerSpliterPreviewTest : public PreviewTest {};

TEST_F(TriggerSpliterPreviewTest, ThePieceMovedOutLastIsPreviewedAtTheOriginEvenWhileMoving) {
    spliter->SplitNext();
    step(Dt); // on its way out
    // Guards the premise: a piece still at its starting place would not exercise the case of one
    // in motion.
    ASSERT_NE(pieces[0]->position(), spliter->GetInitialPositionOfSplitableElements(0));
    trigger->PreviewSplittedElement();
    step(Dt);
    SceneObject* copy = preview->shown();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->position(), Vec3(0));
    // The exploded view's later moves do not reach the copy.
    advance(1.0, Dt);
    EXPECT_EQ(copy->position(), Vec3(0));

    // After another step only the new last piece is shown.
    Ref<SceneObject> first(copy);
    spliter->SplitNext();
    advance(0.5, Dt);
    trigger->PreviewSplittedElement();
    step(Dt);
    EXPECT_FALSE(first);
    ASSERT_NE(preview->shown(), nullptr);
    EXPECT_EQ(previewObject->childCount(), 2u);
    EXPECT_EQ(preview->shown()->name(), pieces[1]->name());
}

TEST_F(TriggerSpliterPreviewTest, WithNoPieceOutThereIsNothingToShow) {
    trigger->PreviewSplittedElement();
    step(Dt);
    EXPECT_EQ(preview->shown(), nullptr);
    EXPECT_FALSE(cameraObject->activeSelf());
    EXPECT_EQ(specimenGestures(), (std::vector<bool>{true, true, true}));
    // The whole warning log is compared, so a second warning would fail here too.
    EXPECT_EQ(logTexts(LogLevel::Warning), std::vector<std::string>{"No piece is out to preview"});
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

} // namespace
} // namespace refit::test
