/*
 * Adds the shared behaviour types to a registry, together with the animation types they build on.
 */
#include "behaviours/RegisterBehaviours.h"

#include "behaviours/ActivateBehaviour.h"
#include "behaviours/DisableEnable.h"
#include "behaviours/EnableAnimation.h"
#include "behaviours/LabelController.h"
#include "behaviours/LabelManager.h"
#include "platform/anim/RegisterAnim.h"

namespace refit {

void registerBehaviours(TypeRegistry& registry) {
    // EnableAnimation refers to an Animator, so the group brings in those types itself.
    registerAnim(registry);
    registry.add<LabelController>();
    registry.add<LabelManager>();
    registry.add<ActivateBehaviour>();
    registry.add<DisableEnable>();
    registry.add<EnableAnimation>();
}

} // namespace refit
