#pragma once
// Keeps its object's forward axis pointed away from a target, with the target's up axis as up:
// a label that the target, seen from behind it, reads the right way round.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace refit {

class LookAtObject : public Component {
    REFIT_TYPE(LookAtObject, Component)

public:
    // The target whose direction and up axis set the rotation.
    Ref<SceneObject> lookAtObject;

    // Sets the world rotation to look along (own position − target position) with the target's
    // up. Without a target, or at the target's own position, the rotation stays.
    void onFrame() override;
};

} // namespace refit
