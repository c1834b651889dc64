#pragma once
// Switches its own scene object on and off. The tweening library calls "Disactivate" by name at
// the end of a hiding move, so the operation's name is part of the exploded view's contract.

#include "platform/scene/Component.h"

namespace refit {

class ActivateBehaviour : public Component {
    REFIT_TYPE(ActivateBehaviour, Component)

public:
    // Activates its own scene object.
    void Activate();
    // Deactivates its own scene object.
    void Disactivate();
};

} // namespace refit
