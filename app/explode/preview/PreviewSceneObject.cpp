/*
 * Runs the one-piece preview as an open and a close operation on shared state: the current copy
 * and the preview camera. onFirstFrame must have run before InstantiatePreview, since it finds the
 * camera that the pinch is given. InstantiatePreview swaps the copy and shows the camera and the
 * button; Delete hides them again and hands touch back to the specimen.
 */
#include "explode/preview/PreviewSceneObject.h"

#include "motion/RotateOnDrag.h"
#include "platform/core/Errors.h"
#include "platform/gesture/PinchToScale.h"
#include "platform/physics/MeshCollider.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "specimen/SpecimenRoot.h"

namespace refit {

namespace {
constexpr float PreviewRotSpeed = 160;
constexpr int PreviewPinchFingers = 2;
} // namespace

// previewCam is not bound: onFirstFrame derives it from previewCamera.
void PreviewSceneObject::bind(TypeBuilder<PreviewSceneObject>& t) {
    t.field("previewCamera", &PreviewSceneObject::previewCamera)
        .field("deleteButton", &PreviewSceneObject::deleteButton)
        .op("InstantiatePreview", &PreviewSceneObject::InstantiatePreview)
        .op("Delete", &PreviewSceneObject::Delete);
}

void PreviewSceneObject::onFirstFrame() {
    previewCamera->setActive(false);
    // Looked up after deactivating, so inactive objects must count or the camera is never found.
    previewCam = previewCamera->getComponentInChildren<Camera>(true);
}

void PreviewSceneObject::InstantiatePreview(Ref<SceneObject> target) {
    // Checked first: a refused copy must not leave the specimen without its gestures.
    SceneObject& original = *target;
    // A second call without Delete in between replaces the copy, so the old one has to go first.
    if (SceneObject* old = previewSceneObject.get())
        old->destroy();
    SpecimenRoot::DisableTouch();

    SceneObject& copy = world().clone(original, &sceneObject());
    copy.setPosition(Vec3(0));
    copy.setRotation(Quat(1, 0, 0, 0));
    previewSceneObject = copy;
    copy.setLayer(PreviewLayer);
    copy.addComponent<MeshCollider>();
    copy.addComponent<RotateOnDrag>().rotSpeed = PreviewRotSpeed;
    auto& pinch = copy.addComponent<PinchToScale>();
    pinch.camera = previewCam;
    pinch.requiredFingers = PreviewPinchFingers;

    previewCamera->setActive(true);
    deleteButton->setActive(true);
}

void PreviewSceneObject::Delete() {
    SpecimenRoot::EnableTouch();
    if (SceneObject* copy = previewSceneObject.get())
        copy->destroy();
    // Cleared by hand so that shown() returns nullptr at once, without relying on when destroy
    // takes effect.
    previewSceneObject.reset();
    previewCamera->setActive(false);
    deleteButton->setActive(false);
}

} // namespace refit
