#pragma once
// A sphere collider: radius around center, in the object's local space; the largest of the
// object's world scale factors scales the radius. Added by code, it starts fitted around the
// bounds of the object's mesh (else of its renderer's world box).

#include "platform/physics/Collider.h"

namespace refit {

class SphereCollider : public Collider {
    REFIT_TYPE(SphereCollider, Collider)

public:
    Vec3 center{0};
    float radius = 0.5f;

    void onCreate() override;
};

} // namespace refit
