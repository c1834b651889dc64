/*
 * Adds the four flow components to the registry; IdleReset is not among them, being a world system
 * that its install function adds.
 */
#include "flow/RegisterFlow.h"

#include "flow/CameraFocusMode.h"
#include "flow/GameManager.h"
#include "flow/LanguageSwitch.h"
#include "flow/TrackableEvent.h"

namespace refit {

void registerFlow(TypeRegistry& registry) {
    registry.add<GameManager>();
    registry.add<TrackableEvent>();
    registry.add<CameraFocusMode>();
    registry.add<LanguageSwitch>();
}

} // namespace refit
