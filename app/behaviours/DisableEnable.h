#pragma once
// Switches between two scene objects, for a toggle's value-changed signal.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace refit {

class DisableEnable : public Component {
    REFIT_TYPE(DisableEnable, Component)

public:
    // Active while the switch is off.
    Ref<SceneObject> target1;
    // Active while the switch is on.
    Ref<SceneObject> target2;

    // Sets target1 active exactly when toggle is false, then target2 active exactly when it is
    // true. An empty target1 stops it (NullReference) before target2 is touched.
    void Disable(bool toggle);
};

} // namespace refit
