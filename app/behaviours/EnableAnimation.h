#pragma once
// Drives a show/hide animation: the animator's bool "Show" and its scene object's active flag.

#include "platform/anim/Animator.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace refit {

class EnableAnimation : public Component {
    REFIT_TYPE(EnableAnimation, Component)

public:
    Ref<Animator> animator;

    // Sets "Show" to false while the animator's object is still active, then deactivates it.
    void onFirstFrame() override;
    // Sets "Show" to the opposite of its current value.
    void Trigger();
    // Flips the animator's object's own active flag.
    void Enable();
};

} // namespace refit
