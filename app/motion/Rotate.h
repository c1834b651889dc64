#pragma once
// Spins its object slowly about its own vertical axis while the screen is not pressed.

#include "platform/scene/Component.h"

namespace refit {

class Rotate : public Component {
    REFIT_TYPE(Rotate, Component)

public:
    // Degrees per second.
    float angleSpeed = 5;

    // Puts the object back to no rotation in world space.
    void onEnabled() override;
    // Turns by angleSpeed × frame time about the object's own up axis, unless the primary button
    // (which a touch also holds) is held.
    void onFrame() override;
};

} // namespace refit
