/*
 * Gives every target found the tracked status once per scene load: the load handler restarts the
 * wait, and frame(), called each frame, ends it.
 */
#include "refit/TrackAfter.h"

#include "platform/ar/Tracking.h"

namespace refit::host {

TrackAfter::TrackAfter(World& world, double seconds)
    : world_(world), seconds_(seconds), since_(world.time().realTime) {
    loads_ = world.sceneLoaded.connect(
        [this](Scene&, LoadMode) {
            since_ = world_.time().realTime;
            done_ = false;
        },
        nullptr, "refit: --track-after");
}

void TrackAfter::frame() {
    // With 2 seconds and a load at 10, the first frame at 12 or later acts.
    if (done_ || seconds_ < 0 || world_.time().realTime - since_ < seconds_)
        return;
    done_ = true;
    for (TrackedTarget* t : world_.findComponents<TrackedTarget>(true))
        t->setStatus(TrackingStatus::Tracked);
}

} // namespace refit::host
