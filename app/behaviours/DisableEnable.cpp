/*
 * Turns one bool into opposite active flags on two objects; if both references name one object,
 * the second call decides.
 */
#include "behaviours/DisableEnable.h"

namespace refit {

void DisableEnable::bind(TypeBuilder<DisableEnable>& t) {
    t.field("target1", &DisableEnable::target1)
        .field("target2", &DisableEnable::target2)
        .op("Disable", &DisableEnable::Disable);
}

void DisableEnable::Disable(bool toggle) {
    target1->setActive(!toggle);
    target2->setActive(toggle);
}

} // namespace refit
