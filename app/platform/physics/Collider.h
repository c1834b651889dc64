#pragma once
// Colliders: the shapes that ray casts hit and that trigger volumes report. The physics backend
// gives them their bodies; headless code sees their enabled switch and trigger flag.

#include "platform/math/Types.h"
#include "platform/scene/Component.h"

namespace refit {

class Collider : public Component {
    REFIT_TYPE(Collider, Component)

public:
    // A trigger reports volumes entering and leaving instead of colliding.
    bool isTrigger = false;
};

class BoxCollider : public Collider {
    REFIT_TYPE(BoxCollider, Collider)

public:
    Vec3 center{0};
    Vec3 size{1};
};

class SphereCollider : public Collider {
    REFIT_TYPE(SphereCollider, Collider)

public:
    Vec3 center{0};
    float radius = 0.5f;
};

} // namespace refit
