/*
 * Passes the registry on to the easing module, which adds its curve names.
 */
#include "platform/tween/RegisterTween.h"

#include "platform/tween/Easing.h"

namespace refit {

void registerTween(TypeRegistry& registry) {
    registerEaseTypes(registry);
}

} // namespace refit
