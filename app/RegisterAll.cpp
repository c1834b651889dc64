#include "RegisterAll.h"

#include "flow/RegisterFlow.h"
#include "platform/Platform.h"
#include "platform/anim/RegisterAnim.h"
#include "platform/render/RegisterRender.h"
#include "platform/model/RegisterModel.h"
#include "platform/scene/Reflection.h"

namespace refit {

void registerAll(TypeRegistry& registry) {
    registerPlatform(registry);
    registerAnim(registry);
    registerRender(registry);
    registerFlow(registry);
    registerModel(registry);
}

void registerAll() { registerAll(TypeRegistry::instance()); }

} // namespace refit
