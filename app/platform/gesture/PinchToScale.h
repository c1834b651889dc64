#pragma once
// Scales its object by a pinch (two fingers by default): the object's local scale is multiplied
// by the change of the distance between the first two fingers (raised to sensitivity), and kept
// between minScale and maxScale times the scale the object had when the component was created.

#include "platform/gesture/TouchGesture.h"

namespace refit {

class PinchToScale : public TouchGesture {
    REFIT_TYPE(PinchToScale, TouchGesture)

public:
    PinchToScale() { requiredFingers = 2; }

    float minScale = 0.25f;
    float maxScale = 4;

    void onCreate() override;

protected:
    void act(const std::vector<Finger>& fingers, const Camera& camera) override;

private:
    Vec3 baseScale_{1};
};

} // namespace refit
