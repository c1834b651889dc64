#include "specimen/RegisterSpecimen.h"

#include "explode/RegisterExplode.h"
#include "specimen/CaillouSelector.h"
#include "specimen/CaillouSetup.h"
#include "specimen/CaillouSettings.h"
#include "specimen/HitArrowBehaviour.h"
#include "specimen/SetArrowPositionRecordAsset.h"
#include "specimen/SetVideoDataRecordAsset.h"

namespace refit {

void registerSpecimen(TypeRegistry& registry) {
    registerExplode(registry);
    registry.add<CaillouSettings>();
    registry.add<SetArrowPositionRecordAsset>();
    registry.add<SetVideoDataRecordAsset>();
    registry.add<HitArrowBehaviour>();
    registry.add<CaillouSelector>();
    registry.add<CaillouSetup>();
}

} // namespace refit
