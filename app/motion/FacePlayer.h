#pragma once
// Keeps its object's forward axis pointed at a target, with the world up axis as up.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace refit {

class FacePlayer : public Component {
    REFIT_TYPE(FacePlayer, Component)

public:
    // The target to face.
    Ref<SceneObject> player;

    // Turns the object toward player. Without a player (none set, or destroyed) the rotation
    // stays and one warning is logged until a player is set again; at the player's own position
    // there is no direction and the rotation stays too.
    void onFrame() override;

private:
    bool warned = false;
};

} // namespace refit
