/*
 * Passes each found and lost notification to the base handler first, then to the scene's signals.
 */
#include "flow/TrackableEvent.h"

namespace refit {

void TrackableEvent::bind(TypeBuilder<TrackableEvent>& t) {
    t.field("onTrackingFound", &TrackableEvent::onTrackingFound)
        .field("onTrackingLost", &TrackableEvent::onTrackingLost)
        .field("firstTrack", &TrackableEvent::firstTrack);
}

void TrackableEvent::trackingFound() {
    TargetEventHandler::trackingFound();
    // On the first find firstTrack fires before onTrackingFound; later finds skip it, even after a
    // loss.
    if (hasTrack) {
        firstTrack.invoke();
        hasTrack = false;
    }
    onTrackingFound.invoke();
}

void TrackableEvent::trackingLost() {
    TargetEventHandler::trackingLost();
    onTrackingLost.invoke();
}

} // namespace refit
