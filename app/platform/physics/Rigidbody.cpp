/*
 * Gives a TypeBuilder the three settings of a rigid body under their field names.
 */
#include "platform/physics/Rigidbody.h"

namespace refit {

void Rigidbody::bind(TypeBuilder<Rigidbody>& t) {
    t.field("isKinematic", &Rigidbody::isKinematic)
        .field("useGravity", &Rigidbody::useGravity)
        .field("mass", &Rigidbody::mass);
}

} // namespace refit
