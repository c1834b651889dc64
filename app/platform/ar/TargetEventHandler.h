#pragma once
// The standard handler base: registers with the target on its object at its first frame and
// unregisters when destroyed. Detected, tracked and extended-tracked call the found operation,
// every other status the lost one. Both are overridable.

#include "platform/ar/TrackingStatus.h"
#include "platform/scene/Component.h"

#include <optional>

namespace refit {

class TrackedTarget;

class TargetEventHandler : public Component {
    REFIT_TYPE(TargetEventHandler, Component)

public:
    void onFirstFrame() override;
    void onDestroyed() override;

    virtual void onStatusChanged(TrackingStatus previous, TrackingStatus status);
    // Found: enables every renderer, collider and canvas in the subtree, inactive objects
    // included. A found after a found (tracked to extended-tracked and back, which a camera
    // does all the time) leaves them as they are, so what the scene hid meanwhile (the
    // cutaway's pieces) stays hidden.
    virtual void trackingFound();
    // Lost: disables them; likewise once.
    virtual void trackingLost();

protected:
    void setSubtreeVisible(bool visible);

private:
    Ref<TrackedTarget> target_;
    std::optional<bool> subtreeShown_; // unknown until the first report
};

} // namespace refit
