/*
 * Adds the label, activation and animation components to the registry, after the animation types.
 * registerInfo calls registerAnim as well, so a program that uses both functions runs that
 * registration twice on the registry it passes.
 */
#include "info/behaviours/RegisterInfoBehaviours.h"

#include "info/behaviours/ActivateBehaviour.h"
#include "info/behaviours/DisableEnable.h"
#include "info/behaviours/EnableAnimation.h"
#include "info/behaviours/LabelController.h"
#include "info/behaviours/LabelManager.h"
#include "platform/anim/RegisterAnim.h"

namespace refit {

void registerInfoBehaviours(TypeRegistry& registry) {
    registerAnim(registry);
    registry.add<LabelController>();
    registry.add<LabelManager>();
    registry.add<ActivateBehaviour>();
    registry.add<DisableEnable>();
    registry.add<EnableAnimation>();
}

} // namespace refit
