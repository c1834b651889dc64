/*
 * Looks up a status's registered name and sorts statuses into found and lost; the names are those
 * TrackedTarget::bind registers.
 */
#include "platform/ar/TrackingStatus.h"

#include "platform/scene/Reflection.h"

namespace refit {

std::string trackingStatusName(TrackingStatus status) {
    return TypeRegistry::instance().enumName(status);
}

bool isFoundStatus(TrackingStatus status) {
    return status == TrackingStatus::Detected || status == TrackingStatus::Tracked ||
           status == TrackingStatus::ExtendedTracked;
}

} // namespace refit
