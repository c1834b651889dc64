/*
 * Keeps a target's status and camera pose and tells registered handlers when the status changes.
 * Setting a pose notifies nobody; only setStatus and registerHandler call handlers.
 */
#include "platform/ar/TrackedTarget.h"

#include "platform/ar/TargetEventHandler.h"

namespace refit {

void TrackedTarget::bind(TypeBuilder<TrackedTarget>& t) {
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
    if (previous == status)
        return;
    // Stored before the handlers run, so one that reads status() sees the new value.
    status_ = status;
    // Iterates over a copy, since a handler may register or unregister others while it is called,
    // and changing the vector would invalidate the loop. One destroyed meanwhile yields null or is
    // destroying, and is passed over.
    auto handlers = handlers_;
    for (auto& h : handlers)
        if (TargetEventHandler* handler = h.get(); handler && !handler->isDestroying())
            handler->onStatusChanged(previous, status);
    std::erase_if(handlers_, [](auto& h) { return !h; });
}

void TrackedTarget::registerHandler(TargetEventHandler& handler) {
    handlers_.emplace_back(&handler);
    handler.onStatusChanged(TrackingStatus::NoPose, status_);
}

void TrackedTarget::unregisterHandler(TargetEventHandler& handler) {
    // Also drops entries whose handler no longer exists.
    std::erase_if(handlers_, [&](auto& h) { return !h || h.get() == &handler; });
}

void TrackedTarget::setPoseInCamera(const Vec3& position, const Quat& rotation) {
    hasPose_ = true;
    positionInCamera_ = position;
    rotationInCamera_ = rotation;
}

} // namespace refit
