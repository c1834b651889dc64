/*
 * Adds the tween and input modules, then the motion components, to one registry. Flip starts its
 * turn through the tween system, and Rotate and RotateOnDrag read the input, so they need those
 * modules.
 */
#include "motion/RegisterMotion.h"

#include "motion/FacePlayer.h"
#include "motion/Flip.h"
#include "motion/LookAtObject.h"
#include "motion/Rotate.h"
#include "motion/RotateOnDrag.h"
#include "motion/ScrollTexture.h"
#include "platform/input/RegisterInput.h"
#include "platform/tween/RegisterTween.h"

namespace refit {

void registerMotion(TypeRegistry& registry) {
    registerTween(registry);
    registerInput(registry);
    registry.add<Flip>();
    registry.add<Rotate>();
    registry.add<RotateOnDrag>();
    registry.add<FacePlayer>();
    registry.add<ScrollTexture>();
    registry.add<LookAtObject>();
}

} // namespace refit
