#pragma once
// Colliders: the shapes that ray casts hit and that trigger volumes report. The physics system
// (Physics.h) gives each enabled collider of an active object a body in the physics backend and
// keeps it in step with the object: a change of the collider's fields, its object's placement or
// layer takes effect at the next fixed step (or the next ray cast); disabling or destroying it
// removes the body (a destroyed collider at the end of the frame).
//
// A trigger (isTrigger) takes no part in collisions: it reports other colliders entering and
// leaving it, through the hooks onVolumeEntered and onVolumeExited of the components of both
// objects, in the fixed step. As in most engines, a pair is reported only when at least one of
// the two colliders moves: it or an ancestor of its object carries a Rigidbody. Ray casts skip
// triggers unless asked to hit them.

#include "platform/math/Types.h"
#include "platform/scene/Component.h"

namespace refit {

class Rigidbody;

class Collider : public Component {
    REFIT_TYPE(Collider, Component)

public:
    bool isTrigger = false;

    // The Rigidbody on the collider's object or its nearest ancestor that has one; nullptr for a
    // static collider.
    Rigidbody* attachedRigidbody() const;
    // The box around the collider in world space as the physics system last placed it; an empty
    // box at the object's position while the collider has no body.
    Aabb bounds() const;
    // Whether the physics system currently gives the collider a body (false while it is
    // disabled, its object inactive, or its shape unusable: see the log).
    bool hasBody() const { return body_ != 0; }

    void onEnabled() final;
    void onDisabled() final;
    void onDestroyed() final;

private:
    friend class Physics;
    std::uint32_t body_ = 0;         // the backend's body id; 0: none
    std::uint64_t registration_ = 0; // order of enabling: the stable order of notifications
    bool registered_ = false;
};

} // namespace refit
