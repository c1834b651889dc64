/*
 * Recomputes the rotation from both objects' current placement each frame and keeps nothing
 * between frames.
 */
#include "motion/LookAtObject.h"

#include "motion/detail/LookRotation.h"
#include "platform/scene/SceneObject.h"

namespace refit {

void LookAtObject::bind(TypeBuilder<LookAtObject>& t) {
    t.field("lookAtObject", &LookAtObject::lookAtObject);
}

void LookAtObject::onFrame() {
    SceneObject* target = lookAtObject.get();
    if (!target)
        return;
    SceneObject& self = sceneObject();
    // Own position minus the target's gives the direction away from it: own z 5 and target z 2
    // give +3.
    if (auto q = detail::lookRotation(self.position() - target->position(), target->up()))
        self.setRotation(*q);
}

} // namespace refit
