/*
 * Adds the cutting view, the component it puts on the model's pieces and the picture of the volume
 * to a registry.
 */
#include "cutaway/RegisterCutaway.h"

#include "cutaway/Cuttable.h"
#include "cutaway/CutVolumeShape.h"
#include "cutaway/PlaneCutView.h"
#include "platform/scene/Reflection.h"

namespace refit {

void registerCutaway(TypeRegistry& registry) {
    registry.add<PlaneCutView>();
    registry.add<Cuttable>();
    registry.add<CutVolumeShape>();
}

} // namespace refit
