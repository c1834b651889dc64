/*
 * Adds four component types of its own after running the registration of the records, exploded
 * view and information modules, so that one call covers them all.
 */
#include "specimen/RegisterSpecimen.h"

#include "explode/RegisterExplode.h"
#include "info/RegisterInfo.h"
#include "records/RegisterRecords.h"
#include "specimen/CaillouSelector.h"
#include "specimen/CaillouSetup.h"
#include "specimen/HitArrowBehaviour.h"
#include "specimen/SpecimenRoot.h"

namespace refit {

void registerSpecimen(TypeRegistry& registry) {
    registerRecords(registry);
    registerExplode(registry);
    registerInfo(registry);
    registry.add<HitArrowBehaviour>();
    registry.add<CaillouSelector>();
    registry.add<CaillouSetup>();
    registry.add<SpecimenRoot>();
}

} // namespace refit
