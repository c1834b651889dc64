#pragma once
// Turns its object a quarter turn about the object's own x axis, eased, on request.

#include "platform/scene/Component.h"

namespace refit {

class Flip : public Component {
    REFIT_TYPE(Flip, Component)

public:
    // Length of the flip in seconds.
    float duration = 0.5f;

    // Starts a tween that adds 90 degrees about the object's own x axis over duration seconds
    // (exponential ease-out). A call during a running flip adds its own quarter turn.
    void FlipSceneObject();
};

} // namespace refit
