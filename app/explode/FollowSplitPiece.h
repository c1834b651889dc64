#pragma once
// Keeps its object moved by as much as the piece that the exploded view moved out last has moved
// from its rest, so that what was placed for the pieces at rest (the hit marker's root, whose
// poses were taken on the assembled specimen) sits on that piece while it is out. With no piece
// out the object is back where it started.

#include "explode/Spliter.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace refit {

class FollowSplitPiece : public Component {
    REFIT_TYPE(FollowSplitPiece, Component)

public:
    Ref<Spliter> spliter;

    void onFirstFrame() override;
    // Follows the piece; without a spliter an error naming this object, once.
    void onFrame() override;

private:
    Vec3 startLocal_{0};
    bool reported_ = false;
};

} // namespace refit
