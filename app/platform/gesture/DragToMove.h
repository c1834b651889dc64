#pragma once
// Moves its object while fingers drag over the screen (one finger by default): the object moves
// in the plane through it that faces the camera, by the fingers' mean movement, so that at
// sensitivity 1 it stays under the fingers.

#include "platform/gesture/TouchGesture.h"

namespace refit {

class DragToMove : public TouchGesture {
    REFIT_TYPE(DragToMove, TouchGesture)

public:
    DragToMove() { requiredFingers = 1; }

protected:
    void act(const std::vector<Finger>& fingers, const Camera& camera) override;
};

} // namespace refit
