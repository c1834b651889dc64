#pragma once
// The standard handler base: registers with the target on its object at its first frame and
// unregisters when destroyed. Detected, tracked and extended-tracked call the found operation,
// every other status the lost one. Both are overridable.

#include "platform/ar/TrackingStatus.h"
#include "platform/scene/Component.h"

namespace refit {

class TrackedTarget;

class TargetEventHandler : public Component {
    REFIT_TYPE(TargetEventHandler, Component)

public:
    void onFirstFrame() override;
    void onDestroyed() override;

    virtual void onStatusChanged(TrackingStatus previous, TrackingStatus status);
    // Found: enables every renderer, collider and canvas in the subtree, inactive objects
    // included.
    virtual void trackingFound();
    // Lost: disables them.
    virtual void trackingLost();

protected:
    void setSubtreeVisible(bool visible);

private:
    Ref<TrackedTarget> target_;
};

} // namespace refit
