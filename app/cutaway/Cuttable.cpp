/*
 * Hides and shows one piece of the model by its renderer, driven by volume notifications, and
 * remembers which volume hid it. The fixed step watches that volume for the cases in which no exit
 * arrives.
 */
#include "cutaway/Cuttable.h"

#include "cutaway/PlaneCutView.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/SceneObject.h"

namespace refit {

void Cuttable::bind(TypeBuilder<Cuttable>&) {}

void Cuttable::onFirstFrame() {
    rend = getComponent<Renderer>();
    if (!getComponent<Collider>()) {
        // Added by code, a box fits the object's mesh.
        auto& box = sceneObject().addComponent<BoxCollider>();
        box.isTrigger = true;
    }
}

void Cuttable::onVolumeEntered(Collider& other) {
    if (!PlaneCutView::canCut)
        return;
    hiddenBy = other;
    Hide();
}

void Cuttable::onVolumeExited(Collider&) {
    Show();
}

void Cuttable::onFixedStep() {
    // An index with no object behind it means the volume was destroyed; no index means nothing is
    // hidden.
    if (!hiddenBy.index())
        return;
    const Collider* volume = hiddenBy.get();
    if (!volume || !volume->hasBody())
        Show();
}

void Cuttable::Hide() {
    rend->setEnabled(false);
}

void Cuttable::Show() {
    // Forgetting the volume also ends the check in onFixedStep.
    hiddenBy.reset();
    rend->setEnabled(true);
}

} // namespace refit
