#pragma once
// A box collider: a box of size (full edge lengths) around center, both in the object's local
// space, so the object's world scale scales it. Added by code, it starts fitted to the bounds of
// the object's mesh (else of its renderer's world box); from scene data or a copy it takes the
// stored values.

#include "platform/physics/Collider.h"

namespace refit {

class BoxCollider : public Collider {
    REFIT_TYPE(BoxCollider, Collider)

public:
    Vec3 center{0};
    Vec3 size{1};

    void onCreate() override;
};

} // namespace refit
