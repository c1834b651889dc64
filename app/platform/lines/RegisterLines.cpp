/*
 * Adds the dotted-line drawer to the type registry.
 */
#include "platform/lines/RegisterLines.h"

#include "platform/lines/DottedLineDrawer.h"

namespace refit {

void registerLines(TypeRegistry& registry) {
    registry.add<DottedLineDrawer>();
}

} // namespace refit
