#pragma once
// The status of a tracked target, as the tracker reports it and the handler base reads it.

#include <string>

namespace refit {

enum class TrackingStatus {
    NoPose = 0,
    Limited = 1,
    Detected = 2,
    Tracked = 3,
    ExtendedTracked = 4
};

// The status's name in the type registry ("no-pose", "tracked", ...).
std::string trackingStatusName(TrackingStatus status);
// Detected, tracked and extended-tracked count as found; the others as lost.
bool isFoundStatus(TrackingStatus status);

} // namespace refit
