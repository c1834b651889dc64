#include "platform/anim/RegisterAnim.h"

#include "platform/anim/Animator.h"

namespace refit {

void registerAnim(TypeRegistry& registry) { registry.add<Animator>(); }

} // namespace refit
