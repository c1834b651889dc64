#pragma once
// A rigid body makes the colliders of its object (and of its descendants that have no body of
// their own) moving colliders. A kinematic body follows its object's placement and is never
// pushed; a dynamic one (isKinematic false) is moved by the simulation, under gravity when
// useGravity, and its placement is written back to its object after each fixed step.

#include "platform/scene/Component.h"

namespace refit {

class Rigidbody : public Component {
    REFIT_TYPE(Rigidbody, Component)

public:
    bool isKinematic = false;
    bool useGravity = true;
    float mass = 1; // kilograms; values of 0 or below count as 1
};

} // namespace refit
