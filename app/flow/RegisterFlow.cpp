#include "flow/RegisterFlow.h"

#include "flow/CameraFocusMode.h"
#include "flow/GameManager.h"
#include "flow/TrackableEvent.h"

namespace refit {

void registerFlow(TypeRegistry& registry) {
    registry.enumeration<FocusMode>(
        {{"Normal", 0}, {"TriggerAuto", 1}, {"ContinuousAuto", 2}, {"Infinity", 3}, {"Macro", 4}});
    registry.add<GameManager>();
    registry.add<TrackableEvent>();
    registry.add<CameraFocusMode>();
}

} // namespace refit
