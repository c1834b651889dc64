#pragma once
// A rigid body makes the colliders of its object (and of its descendants that have no body of
// their own) moving colliders. A kinematic body follows its object's placement and is never
// pushed; a dynamic one (isKinematic false) is moved by the simulation, under gravity when
// useGravity, and its placement is written back to its object after each fixed step.

#include "platform/scene/Component.h"

#include <cstdint>

namespace refit {

class Rigidbody : public Component {
    REFIT_TYPE(Rigidbody, Component)

public:
    bool isKinematic = false;
    bool useGravity = true;
    float mass = 1; // kilograms; values of 0 or below count as 1

    // Counts rigid bodies made and destroyed in the process, so that the physics system finds
    // out cheaply when colliders may have gained or lost theirs.
    static std::uint64_t changes() { return changes_; }

    void onCreate() override { ++changes_; }
    void onDestroyed() override { ++changes_; }

private:
    static inline std::uint64_t changes_ = 0;
};

} // namespace refit
