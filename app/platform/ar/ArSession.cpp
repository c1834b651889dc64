/*
 * Fires started when a start is pending at input, and passes the world's pause value on to paused.
 */
#include "platform/ar/ArSession.h"

namespace refit {

ArSession::ArSession(World& world) : world_(world) {
    worldPaused_ = world_.applicationPaused.connect([this](bool p) { paused.invoke(p); }, nullptr,
                                                    "ArSession.paused");
}

void ArSession::input() {
    if (!pendingStart_)
        return;
    // Cleared before the event, so a restart() from a listener stays pending for the next input().
    pendingStart_ = false;
    hasStarted_ = true;
    started.invoke();
}

} // namespace refit
