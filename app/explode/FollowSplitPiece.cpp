/*
 * Shifts its object by the world-space offset between the last split piece and that piece's rest
 * position, recomputed from the start pose every frame.
 */
#include "explode/FollowSplitPiece.h"

#include "platform/core/Log.h"
#include "platform/scene/Value.h"

namespace refit {

void FollowSplitPiece::bind(TypeBuilder<FollowSplitPiece>& t) {
    t.field("spliter", &FollowSplitPiece::spliter);
}

void FollowSplitPiece::onFirstFrame() {
    startLocal_ = sceneObject().localPosition();
}

void FollowSplitPiece::onFrame() {
    Spliter* s = spliter.get();
    if (!s) {
        if (!reported_)
            logError("{}: FollowSplitPiece has no spliter", objectPath(sceneObject()));
        reported_ = true;
        return;
    }
    SceneObject& self = sceneObject();
    // Going back to the start first keeps the offsets from adding up over the frames.
    self.setLocalPosition(startLocal_);
    int i = s->LastSplittedIndex();
    if (i < 0)
        return;
    SceneObject& piece = *s->GetLastSplittedChild();
    Vec3 rest = s->GetInitialPositionOfSplitableElements(i);
    // The rest position is local to the piece's parent. With rest at world x 3 and the piece now
    // at x 5, the object moves by 2.
    Vec3 restWorld = piece.parent() ? piece.parent()->transformPoint(rest) : rest;
    self.setPosition(self.position() + (piece.position() - restWorld));
}

} // namespace refit
