#include "platform/physics/Collider.h"

namespace refit {

void Collider::bind(TypeBuilder<Collider>& t) {
    t.field("isTrigger", &Collider::isTrigger);
}

void BoxCollider::bind(TypeBuilder<BoxCollider>& t) {
    t.field("center", &BoxCollider::center).field("size", &BoxCollider::size);
}

void SphereCollider::bind(TypeBuilder<SphereCollider>& t) {
    t.field("center", &SphereCollider::center).field("radius", &SphereCollider::radius);
}

} // namespace refit
