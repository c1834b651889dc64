#include "cutaway/PlaneCutView.h"

#include "cutaway/Cuttable.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneObject.h"

namespace refit {

void PlaneCutView::bind(TypeBuilder<PlaneCutView>& t) {
    t.field("canCut", &PlaneCutView::canCutValue, &PlaneCutView::setCanCutValue)
        .field("cuttingDistance", &PlaneCutView::cuttingDistance)
        .field("target", &PlaneCutView::target)
        .field("colliderShape", &PlaneCutView::colliderShape)
        .field("canCutInspectorVariable", &PlaneCutView::canCutInspectorVariable)
        .op("SetCuttingDistance", &PlaneCutView::SetCuttingDistance);
}

void PlaneCutView::SetCuttingDistance(float _distance) {
    cuttingDistance = _distance;
    if (colliderShape == CutType::Box) {
        if (auto* box = target->getComponent<BoxCollider>())
            box->size = Vec3(1) * _distance;
    } else if (colliderShape == CutType::Sphere) {
        if (auto* sphere = target->getComponent<SphereCollider>())
            sphere->radius = _distance;
    }
}

void PlaneCutView::Populate() {
    for (Renderer* r : sceneObject().getComponentsInChildren<Renderer>(false))
        r->sceneObject().addComponent<Cuttable>();
}

void PlaneCutView::onFirstFrame() {
    Populate();

    SceneObject& carrier = *target;
    Rigidbody* body = carrier.getComponent<Rigidbody>();
    if (!body)
        body = &carrier.addComponent<Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;

    // The new volume replaces the first one; the old one goes at the end of the frame.
    if (Collider* old = carrier.getComponent<Collider>())
        old->destroy();

    if (colliderShape == CutType::Box) {
        auto& box = carrier.addComponent<BoxCollider>();
        box.size = Vec3(1) * cuttingDistance;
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

void PlaneCutView::onEnabled() {
    canCut = true;
    canCutInspectorVariable = true;
}

void PlaneCutView::onDisabled() {
    canCut = false;
    canCutInspectorVariable = false;
}

} // namespace refit
