/*
 * Switches a model between a preview and a placed state and, once placed, moves it over the floor
 * by casting a ray from the pointer. The first frame picks the scale and the floor for a device or
 * the emulation; after that SetProductAnchor alone changes the state, and onFrame acts on it. The
 * state decides the materials, the indicators and whether input is read at all.
 */
#include "cutaway/HologramPlacement.h"

#include "platform/ar/ArSession.h"
#include "platform/ar/Augmentation.h"
#include "platform/ar/GroundPlane.h"
#include "platform/ar/ground/GroundPlaneUI.h"
#include "platform/ar/ground/TouchHandler.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"

namespace refit {

void HologramPlacement::bind(TypeBuilder<HologramPlacement>& t) {
    t.field("m_TranslationIndicator", &HologramPlacement::m_TranslationIndicator)
        .field("m_RotationIndicator", &HologramPlacement::m_RotationIndicator)
        .field("Floor", &HologramPlacement::Floor)
        .field("ProductSize", &HologramPlacement::ProductSize)
        .field("opaqueMaterials", &HologramPlacement::opaqueMaterials)
        .field("transparentMaterials", &HologramPlacement::transparentMaterials)
        .field("meshRenderer", &HologramPlacement::meshRenderer)
        .property("IsPlaced", &HologramPlacement::IsPlaced)
        .op("SetProductAnchor", &HologramPlacement::SetProductAnchor)
        .op("Reset", &HologramPlacement::Reset);
}

void HologramPlacement::onFirstFrame() {
    bool emulation = ArSession::of(world()).isEmulation();
    groundPlaneUI_ = world().findComponent<GroundPlaneUI>();
    // On a device the scene's floor takes the ray; in the emulation its own plane does.
    Floor->setActive(!emulation);
    GroundPlane::of(world()).emulatorPlane();
    mainCamera_ = Camera::main(world());
    // The emulation uses a fixed 0.1 and ignores ProductSize; on a device the default gives 0.65
    // on each axis.
    m_PlacementAugmentationScale = emulation ? 0.1f : ProductSize;
    float s = m_PlacementAugmentationScale;
    // Kept as a member because Reset restores this scale.
    ProductScaleVector = Vec3(s, s, s);
    sceneObject().setLocalScale(ProductScaleVector);
}

// Applies the materials in both states, then leaves early in the preview, so dragging has no
// effect until the model is attached to an anchor.
void HologramPlacement::onFrame() {
    EnablePreviewModeTransparency(!isPlaced_);
    if (!isPlaced_) {
        Augmentation::turnTowardCamera(sceneObject());
        m_RotationIndicator->setActive(false);
        m_TranslationIndicator->setActive(false);
        return;
    }
    World& w = world();
    Input& input = Input::of(w);
    bool buttonPressed = groundPlaneUI_->IsCanvasButtonPressed();
    m_RotationIndicator->setActive(input.touchCount() == 2);
    bool dragging = TouchHandler::IsSingleFingerDragging(w);
    // Also on for a resting finger, while the move below needs a drag; a press on a canvas button
    // suppresses both.
    m_TranslationIndicator->setActive((dragging || TouchHandler::IsSingleFingerStationary(w)) &&
                                      !buttonPressed);
    bool emulation = ArSession::of(w).isEmulation();
    // In the emulation a held button 0 counts as a drag, so the model can be moved without touch.
    if (!((dragging || (emulation && input.buttonHeld(0))) && !buttonPressed))
        return;
    std::optional<Ray> ray = Physics::screenRay(w, input.pointerPosition(), mainCamera_.get());
    if (!ray)
        return;
    cameraToPlaneRay_ = *ray;
    std::optional<RaycastHit> hit = Physics::of(w).raycast(cameraToPlaneRay_);
    if (!hit)
        return;
    cameraToPlaneHit_ = hit->point;
    SceneObject* hitObject = hit->object.get();
    // The floor is recognised by its object's name. On a device that is whatever Floor is called
    // now; in the emulation the plane's name must equal the constant.
    std::string floorName = emulation ? EmulatorGroundPlane : Floor->name();
    // A ray that meets another object first leaves the model where it is, so it cannot climb onto
    // things standing on the floor.
    if (hitObject && hitObject->name() == floorName)
        Augmentation::positionAt(sceneObject(), hit->point);
}

// Only sets the state and the pose; materials and indicators follow at the next onFrame.
void HologramPlacement::SetProductAnchor(Ref<SceneObject> anchor) {
    if (SceneObject* a = anchor.get()) {
        isPlaced_ = true;
        sceneObject().setParent(a, true);
        // Must come after the parenting, which keeps the world position: zero is now the anchor's
        // origin.
        sceneObject().setLocalPosition(Vec3(0));
        // Turned once here, because onFrame stops turning the model when it is placed.
        Augmentation::turnTowardCamera(sceneObject());
    } else {
        isPlaced_ = false;
        sceneObject().setParent(nullptr, true);
    }
}

// The position is set in world space but the angles and scale are local, so under a turned anchor
// the model ends up turned with it.
void HologramPlacement::Reset() {
    sceneObject().setPosition(Vec3(0));
    sceneObject().setLocalEulerAngles(Vec3(0));
    sceneObject().setLocalScale(ProductScaleVector);
}

// Replaces the renderer's whole material list with one of the two configured lists.
void HologramPlacement::EnablePreviewModeTransparency(bool previewEnabled) {
    meshRenderer->setSharedMaterials(previewEnabled ? transparentMaterials : opaqueMaterials);
}

} // namespace refit
