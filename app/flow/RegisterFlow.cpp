#include "flow/RegisterFlow.h"

#include "flow/CameraFocusMode.h"
#include "flow/GameManager.h"
#include "flow/TrackableEvent.h"

namespace refit {

void registerFlow(TypeRegistry& registry) {
    registry.add<GameManager>();
    registry.add<TrackableEvent>();
    registry.add<CameraFocusMode>();
}

} // namespace refit
