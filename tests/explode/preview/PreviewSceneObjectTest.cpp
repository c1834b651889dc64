#include "explode/preview/PreviewSceneObject.h"

#include "explode/preview/PreviewTest.h"
#include "motion/RotateOnDrag.h"
#include "platform/core/Errors.h"
#include "platform/physics/MeshCollider.h"

namespace refit::test {
namespace {

using Switches = std::vector<bool>;

class PreviewSceneObjectTest : public PreviewTest {
protected:
    // Opens the preview on piece i, which is rotated and out of its place first.
    SceneObject& open(int i) {
        SceneObject& piece = *pieces[static_cast<std::size_t>(i)];
        piece.setRotation(glm::angleAxis(glm::radians(30.0f), Vec3(0, 0, 1)));
        preview->InstantiatePreview(piece);
        step(Dt);
        return *preview->shown();
    }
};

TEST_F(PreviewSceneObjectTest, TheCameraStartsClosedAndIsFoundThoughInactive) {
    EXPECT_FALSE(cameraObject->activeSelf());
    auto& copy = open(1);
    EXPECT_EQ(copy.getComponent<PinchToScale>()->camera.get(),
              cameraObject->find("Lens")->getComponent<Camera>());
}

TEST_F(PreviewSceneObjectTest, ACopyAtTheOriginOnThePreviewLayerWithItsGestures) {
    createObject("Label", pieces[1]).setLayer(3);
    auto& copy = open(1);
    EXPECT_NE(&copy, pieces[1]);
    EXPECT_EQ(copy.parent(), previewObject);
    EXPECT_EQ(copy.position(), Vec3(0));
    EXPECT_EQ(copy.rotation(), Quat(1, 0, 0, 0));
    EXPECT_EQ(copy.layer(), PreviewSceneObject::PreviewLayer);
    EXPECT_EQ(copy.find("Label")->layer(), 3); // children keep their layers
    EXPECT_EQ(pieces[1]->layer(), 0);
    EXPECT_NE(copy.getComponent<MeshCollider>(), nullptr);
    ASSERT_NE(copy.getComponent<RotateOnDrag>(), nullptr);
    EXPECT_FLOAT_EQ(copy.getComponent<RotateOnDrag>()->rotSpeed, 160);
    ASSERT_NE(copy.getComponent<PinchToScale>(), nullptr);
    EXPECT_EQ(copy.getComponent<PinchToScale>()->requiredFingers, 2);
    EXPECT_TRUE(cameraObject->activeSelf());
    EXPECT_TRUE(deleteButton->activeSelf());
    EXPECT_EQ(specimenGestures(), (Switches{false, false, false}));
}

TEST_F(PreviewSceneObjectTest, TheCopyTurnsByDragsAndScalesByATwoFingerPinchOnly) {
    auto& copy = open(0);
    const Vec3 specimenScale = root->localScale();
    const Vec3 specimenPlace = root->position();

    // A press on the copy through the preview camera, then a drag 10 pixels to the right: one
    // axis unit of "Mouse X", -2.79 degrees about the world vertical axis.
    input().pointerMove(centre());
    step(Dt);
    input().pointerDown(centre());
    step(Dt);
    input().pointerMove(centre() + Vec2(10, 0));
    step(Dt);
    input().pointerUp(centre() + Vec2(10, 0));
    step(Dt);
    const Quat turned = glm::angleAxis(glm::radians(-1.6f * 1.7453292f), Vec3(0, 1, 0));
    EXPECT_NEAR(std::abs(glm::dot(copy.rotation(), turned)), 1.0f, 1e-6f);
    EXPECT_EQ(copy.localScale(), Vec3(1)); // one finger does not scale

    fingers(3, 100, 300);
    EXPECT_EQ(copy.localScale(), Vec3(1));
    fingers(2, 100, 200);
    EXPECT_NEAR(copy.localScale().x, 2.0f, 0.05f);
    // The specimen's own gestures are off meanwhile.
    EXPECT_EQ(root->localScale(), specimenScale);
    EXPECT_EQ(root->position(), specimenPlace);

    // Closed: the same pinch scales the specimen again.
    preview->Delete();
    step(Dt);
    fingers(2, 100, 200);
    EXPECT_NEAR(root->localScale().x, 2.0f, 0.05f);
}

TEST_F(PreviewSceneObjectTest, ASecondPreviewReplacesTheFirstCopy) {
    auto& first = open(0);
    Ref<SceneObject> firstRef(first);
    auto& second = open(2);
    EXPECT_FALSE(firstRef);
    EXPECT_EQ(previewObject->childCount(), 2u); // the camera rig and the one copy
    EXPECT_EQ(second.getComponent<MeshFilter>()->mesh, pieces[2]->getComponent<MeshFilter>()->mesh);
}

TEST_F(PreviewSceneObjectTest, DeleteGivesTheGesturesBackAndClosesEverything) {
    // Switched off by someone else before the preview opened: back on after it.
    SpecimenRoot::DisableTouch();
    Ref<SceneObject> copy(open(1));
    preview->Delete();
    step(Dt);
    EXPECT_FALSE(copy);
    EXPECT_EQ(specimenGestures(), (Switches{true, true, true}));
    EXPECT_FALSE(cameraObject->activeSelf());
    EXPECT_FALSE(deleteButton->activeSelf());

    // With no copy it still closes, quietly.
    SpecimenRoot::DisableTouch();
    preview->Delete();
    step(Dt);
    EXPECT_EQ(specimenGestures(), (Switches{true, true, true}));
    EXPECT_EQ(logTexts(LogLevel::Error), std::vector<std::string>{});
}

TEST_F(PreviewSceneObjectTest, AnEmptyTargetIsRefusedBeforeAnythingChanges) {
    Ref<SceneObject> copy(open(1));
    try {
        preview->InstantiatePreview(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NullReference);
    }
    step(Dt);
    EXPECT_TRUE(copy);
    EXPECT_EQ(specimenGestures(), (Switches{false, false, false}));
    EXPECT_TRUE(cameraObject->activeSelf());
}

} // namespace
} // namespace refit::test
