/*
 * Offers two named operations that set the own scene object's active flag to a fixed value, so
 * repeating one changes nothing.
 */
#include "behaviours/ActivateBehaviour.h"

namespace refit {

void ActivateBehaviour::bind(TypeBuilder<ActivateBehaviour>& t) {
    t.op("Activate", &ActivateBehaviour::Activate)
        .op("Disactivate", &ActivateBehaviour::Disactivate);
}

void ActivateBehaviour::Activate() {
    sceneObject().setActive(true);
}

void ActivateBehaviour::Disactivate() {
    sceneObject().setActive(false);
}

} // namespace refit
