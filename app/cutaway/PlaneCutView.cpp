/*
 * Prepares a model and a separate target object so that physics overlaps drive the cutting. The
 * first frame puts a Cuttable on the model's rendered objects and a trigger volume on the target;
 * from then on each Cuttable reacts by itself, and this class only resizes the volume and sets the
 * shared switch. Each Cuttable reads that switch when a volume enters, so clearing it stops
 * further hiding but does not bring back pieces that are already hidden.
 */
#include "cutaway/PlaneCutView.h"

#include "cutaway/Cuttable.h"
#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneObject.h"

#include <fmt/format.h>

namespace refit {

void PlaneCutView::bind(TypeBuilder<PlaneCutView>& t) {
    t.enumeration<CutType>({{"Box", CutType::Box}, {"Sphere", CutType::Sphere}})
        .field("canCut", &PlaneCutView::canCutValue, &PlaneCutView::setCanCutValue)
        .field("cuttingDistance", &PlaneCutView::cuttingDistance)
        .field("target", &PlaneCutView::target)
        .field("colliderShape", &PlaneCutView::colliderShape)
        .field("canCutInspectorVariable", &PlaneCutView::canCutInspectorVariable)
        .op("SetCuttingDistance", &PlaneCutView::SetCuttingDistance);
}

// The same distance means different widths: 0.5 gives a cube 0.5 wide but a sphere 1.0 wide,
// because there it is the radius.
void PlaneCutView::SetCuttingDistance(float _distance) {
    // Stored before the target is looked up, so onFirstFrame can still build the volume from it.
    cuttingDistance = _distance;
    SceneObject& carrier = targetObject();
    if (colliderShape == CutType::Box) {
        if (auto* box = carrier.getComponent<BoxCollider>())
            box->size = Vec3(1) * _distance;
    } else if (colliderShape == CutType::Sphere) {
        if (auto* sphere = carrier.getComponent<SphereCollider>())
            sphere->radius = _distance;
    }
}

SceneObject& PlaneCutView::targetObject() const {
    SceneObject* carrier = target.get();
    if (!carrier)
        throwNullReference(fmt::format("PlaneCutView on \"{}\": the target that carries the "
                                       "cutting volume",
                                       sceneObject().name()));
    return *carrier;
}

void PlaneCutView::Populate() {
    for (Renderer* r : sceneObject().getComponentsInChildren<Renderer>(false))
        r->sceneObject().addComponent<Cuttable>();
}

// Runs after the fields are loaded from the scene, so shape and distance come from there; later
// changes of size go through SetCuttingDistance.
void PlaneCutView::onFirstFrame() {
    Populate();

    SceneObject& carrier = targetObject();
    Rigidbody* body = carrier.getComponent<Rigidbody>();
    // A body already on the target is reused and only its two flags are overwritten.
    if (!body)
        body = &carrier.addComponent<Rigidbody>();
    // Kinematic, so forces and collisions do not move the target. The body must also stay:
    // Cuttable shows its piece again once the volume that hid it has no body.
    body->isKinematic = true;
    body->useGravity = false;

    // The new volume replaces the first one; the old one goes at the end of the frame.
    if (Collider* old = carrier.getComponent<Collider>())
        old->destroy();

    if (colliderShape == CutType::Box) {
        auto& box = carrier.addComponent<BoxCollider>();
        box.size = Vec3(1) * cuttingDistance;
        // As a trigger the volume reports overlaps without pushing anything.
        box.isTrigger = true;
    } else if (colliderShape == CutType::Sphere) {
        auto& sphere = carrier.addComponent<SphereCollider>();
        sphere.radius = cuttingDistance;
        sphere.isTrigger = true;
        logInfo("ADDING SPHERE CLLIDER");
    } else {
        logInfo("NOT IN BOUCLE");
    }
}

// Turns cutting on for the whole program, even if the canCut field had been set to false before.
void PlaneCutView::onEnabled() {
    canCut = true;
    canCutInspectorVariable = true;
}

void PlaneCutView::onDisabled() {
    // Cleared ahead of the check below, since this flag belongs to the instance and cannot affect
    // another view.
    canCutInspectorVariable = false;
    // One on its way out leaves the switch alone: a scene load brings the new scene's view to
    // life before the old one is destroyed, and the old one must not switch cutting off for it.
    if (isDestroying() || sceneObject().isDestroying())
        return;
    canCut = false;
}

} // namespace refit
