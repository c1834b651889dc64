#pragma once
// Relays a tracked target's found and lost notifications to scene signals, with one more signal
// for the very first time the target is found.

#include "platform/ar/Tracking.h"
#include "platform/scene/Signal.h"

namespace refit {

class TrackableEvent : public TargetEventHandler {
    REFIT_TYPE(TrackableEvent, TargetEventHandler)

public:
    Signal<TrackableEvent> onTrackingFound;
    Signal<TrackableEvent> onTrackingLost;
    Signal<TrackableEvent> firstTrack;

    void trackingFound() override;
    void trackingLost() override;

private:
    // True until the first found notification has been handled.
    bool hasTrack = true;
};

} // namespace refit
