/*
 * Adds three types to the registry by template argument: the shared record, then the two
 * components that hold pointers to it.
 */
#include "records/RegisterRecords.h"

#include "records/CaillouSettings.h"
#include "records/SetArrowPositionRecordAsset.h"
#include "records/SetVideoDataRecordAsset.h"

namespace refit {

void registerRecords(TypeRegistry& registry) {
    registry.add<CaillouSettings>();
    registry.add<SetArrowPositionRecordAsset>();
    registry.add<SetVideoDataRecordAsset>();
}

} // namespace refit
