#pragma once
// An anchor stage: an object that content is placed under once it has been pinned to a spot on
// the ground plane. It stays where it was pinned while the camera moves.

#include "platform/scene/Component.h"

namespace refit {

class AnchorStage : public Component {
    REFIT_TYPE(AnchorStage, Component)

public:
    bool isPinned() const { return pinned_; }
    // Puts the stage's object upright at a world point and marks it pinned.
    void pinAt(const Vec3& point);

private:
    bool pinned_ = false;
};

} // namespace refit
