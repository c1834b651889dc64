#include "platform/ar/TrackingStatus.h"

namespace refit {

const char* trackingStatusName(TrackingStatus status) {
    switch (status) {
    case TrackingStatus::NoPose:
        return "no-pose";
    case TrackingStatus::Limited:
        return "limited";
    case TrackingStatus::Detected:
        return "detected";
    case TrackingStatus::Tracked:
        return "tracked";
    case TrackingStatus::ExtendedTracked:
        return "extended-tracked";
    }
    return "no-pose";
}

bool isFoundStatus(TrackingStatus status) {
    return status == TrackingStatus::Detected || status == TrackingStatus::Tracked ||
           status == TrackingStatus::ExtendedTracked;
}

} // namespace refit
