#pragma once
// Turns its object about axis by a twist (two fingers by default): by the change of the angle of
// the line from the first finger to the second, times sensitivity. A counter-clockwise twist on
// the screen turns the object counter-clockwise as seen from the axis's tip (positive angles).
// The axis is in world space, or in the object's own space when axisInWorld is false.

#include "platform/gesture/TouchGesture.h"

namespace refit {

class TwistToRotate : public TouchGesture {
    REFIT_TYPE(TwistToRotate, TouchGesture)

public:
    TwistToRotate() { requiredFingers = 2; }

    Vec3 axis{0, 1, 0};
    bool axisInWorld = true;

protected:
    void act(const std::vector<Finger>& fingers, const Camera& camera) override;
};

} // namespace refit
