/*
 * Carries a status change from a target to its handlers and on to the visibility of their
 * subtrees, and also holds the focus mode check and the session's callbacks. A handler registers
 * at its first frame, hears the current status immediately, and from then on hears each change
 * until it is destroyed. The session passes on the world's pause signal and fires its start from
 * input().
 */
#include "platform/ar/Tracking.h"

#include "platform/physics/Collider.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"

namespace refit {

void TrackedTarget::bind(TypeBuilder<TrackedTarget>& t) {
    // The status names are registered before the field that uses the enumeration.
    t.enumeration<TrackingStatus>({{"no-pose", TrackingStatus::NoPose},
                                   {"limited", TrackingStatus::Limited},
                                   {"detected", TrackingStatus::Detected},
                                   {"tracked", TrackingStatus::Tracked},
                                   {"extended-tracked", TrackingStatus::ExtendedTracked}})
        .field("targetName", &TrackedTarget::targetName)
        .field("status", &TrackedTarget::status, &TrackedTarget::setStatus);
}

void TrackedTarget::setStatus(TrackingStatus status) {
    TrackingStatus previous = status_;
    // Repeating the same status stops here, so handlers are called for real changes only.
    if (previous == status)
        return;
    status_ = status;
    // The copy keeps the loop valid when a handler registers or unregisters during its call. A
    // handler removed from handlers_ in that time is still called unless it is gone or being
    // destroyed.
    auto handlers = handlers_;
    for (auto& h : handlers)
        if (TargetEventHandler* handler = h.get(); handler && !handler->isDestroying())
            handler->onStatusChanged(previous, status);
    std::erase_if(handlers_, [](auto& h) { return !h; });
}

void TrackedTarget::registerHandler(TargetEventHandler& handler) {
    handlers_.emplace_back(&handler);
    // Reported from NoPose even when the status is NoPose too, so a new handler starts out in a
    // definite found or lost state.
    handler.onStatusChanged(TrackingStatus::NoPose, status_);
}

void TrackedTarget::unregisterHandler(TargetEventHandler& handler) {
    std::erase_if(handlers_, [&](auto& h) { return !h || h.get() == &handler; });
}

void TargetEventHandler::bind(TypeBuilder<TargetEventHandler>&) {}

void TargetEventHandler::onFirstFrame() {
    auto* target = getComponent<TrackedTarget>();
    if (!target)
        return;
    // Must be set before registering, which already calls onStatusChanged; onDestroyed later uses
    // it to unregister.
    target_ = target;
    target->registerHandler(*this);
}

void TargetEventHandler::onDestroyed() {
    if (auto* target = target_.get())
        target->unregisterHandler(*this);
}

void TargetEventHandler::onStatusChanged(TrackingStatus, TrackingStatus status) {
    // The error boundary sits here: the status source calls from outside any component.
    std::string operation =
        typeName() + (status >= TrackingStatus::Detected ? ".trackingFound" : ".trackingLost");
    // The operation name is built before the try so that the catch can use it. Its test, Detected
    // (2) or higher, agrees with the one below for the five declared values.
    try {
        if (status == TrackingStatus::Detected || status == TrackingStatus::Tracked ||
            status == TrackingStatus::ExtendedTracked)
            trackingFound();
        else
            trackingLost();
    } catch (...) {
        reportError(operation, std::current_exception());
    }
}

void TargetEventHandler::setSubtreeVisible(bool visible) {
    // The true argument takes in inactive objects, so those activated later already have the right
    // state.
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

bool CameraDevice::setFocusMode(FocusMode mode) {
    if (!supported_.count(mode))
        return false;
    mode_ = mode;
    return true;
}

ArSession::ArSession(World& world) : world_(world) {
    // The callback captures this, so the connection must not outlive the session.
    worldPaused_ = world_.applicationPaused.connect([this](bool p) { paused.invoke(p); }, nullptr,
                                                    "ArSession.paused");
}

void ArSession::input() {
    if (!pendingStart_)
        return;
    // Cleared before the listeners run, so a start requested during started is kept for the next
    // input(). hasStarted_ is likewise already true when they are called.
    pendingStart_ = false;
    hasStarted_ = true;
    started.invoke();
}

} // namespace refit
