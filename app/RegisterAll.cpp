#include "RegisterAll.h"

#include "platform/Platform.h"
#include "platform/anim/RegisterAnim.h"
#include "platform/scene/Reflection.h"

namespace refit {

void registerAll(TypeRegistry& registry) {
    registerPlatform(registry);
    registerAnim(registry);
}

void registerAll() { registerAll(TypeRegistry::instance()); }

} // namespace refit
