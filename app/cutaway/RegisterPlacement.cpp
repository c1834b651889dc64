/*
 * Adds the hologram's placement component and the anchor chooser to a registry, separately from
 * the cutaway types.
 */
#include "cutaway/RegisterPlacement.h"

#include "cutaway/HologramManager.h"
#include "cutaway/HologramPlacement.h"
#include "platform/scene/Reflection.h"

namespace refit {

void registerPlacement(TypeRegistry& registry) {
    registry.add<HologramPlacement>();
    registry.add<HologramManager>();
}

} // namespace refit
