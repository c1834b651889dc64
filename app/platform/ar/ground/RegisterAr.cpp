/*
 * Adds four component types to the registry it is given, which makes them known to whoever reads
 * that registry; it keeps no state itself.
 */
#include "platform/ar/ground/RegisterAr.h"

#include "platform/ar/AnchorStage.h"
#include "platform/ar/ContentPositioning.h"
#include "platform/ar/ground/GroundPlaneUI.h"
#include "platform/ar/ground/PlaneFinder.h"
#include "platform/scene/Reflection.h"

namespace refit {

void registerAr(TypeRegistry& registry) {
    registry.add<AnchorStage>();
    registry.add<ContentPositioning>();
    registry.add<PlaneFinder>();
    registry.add<GroundPlaneUI>();
}

} // namespace refit
