/*
 * Turns the status changes of the target on the same object into showing or hiding everything
 * below that object. Registration brings the current status at once, so the subtree is set from
 * the first frame on; later changes arrive through onStatusChanged, which picks one of the two
 * overridable operations.
 */
#include "platform/ar/TargetEventHandler.h"

#include "platform/ar/TrackedTarget.h"
#include "platform/physics/Collider.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"

namespace refit {

void TargetEventHandler::bind(TypeBuilder<TargetEventHandler>&) {}

void TargetEventHandler::onFirstFrame() {
    auto* target = getComponent<TrackedTarget>();
    if (!target)
        return;
    // Kept before registering, because registerHandler calls back into this handler before it
    // returns.
    target_ = target;
    target->registerHandler(*this);
}

void TargetEventHandler::onDestroyed() {
    // The target may already be gone when this runs, hence the check.
    if (auto* target = target_.get())
        target->unregisterHandler(*this);
}

void TargetEventHandler::onStatusChanged(TrackingStatus, TrackingStatus status) {
    // The error boundary sits here: the status source calls from outside any component.
    bool found = isFoundStatus(status);
    std::string operation = typeName() + (found ? ".trackingFound" : ".trackingLost");
    try {
        if (found)
            trackingFound();
        else
            trackingLost();
    } catch (...) {
        // An exception from an override is reported under the type's name and goes no further, so
        // the target's loop still reaches its remaining handlers.
        reportError(operation, std::current_exception());
    }
}

void TargetEventHandler::setSubtreeVisible(bool visible) {
    // An unset optional equals neither true nor false, so the first report is applied whichever it
    // is.
    if (subtreeShown_ == visible)
        return;
    subtreeShown_ = visible;
    for (auto* r : sceneObject().getComponentsInChildren<Renderer>(true))
        r->setEnabled(visible);
    for (auto* c : sceneObject().getComponentsInChildren<Collider>(true))
        c->setEnabled(visible);
    for (auto* c : sceneObject().getComponentsInChildren<Canvas>(true))
        c->setEnabled(visible);
}

void TargetEventHandler::trackingFound() {
    setSubtreeVisible(true);
}

void TargetEventHandler::trackingLost() {
    setSubtreeVisible(false);
}

} // namespace refit
