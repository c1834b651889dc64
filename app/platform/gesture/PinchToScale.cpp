/*
 * Measures the current scale against the one stored in onCreate, multiplies it by the pinch ratio
 * and writes the limited result back as a multiple of that stored scale.
 */
#include "platform/gesture/PinchToScale.h"

#include "platform/scene/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace refit {

void PinchToScale::bind(TypeBuilder<PinchToScale>& t) {
    t.field("minScale", &PinchToScale::minScale).field("maxScale", &PinchToScale::maxScale);
}

void PinchToScale::onCreate() {
    baseScale_ = sceneObject().localScale();
}

void PinchToScale::act(const std::vector<Finger>& fingers, const Camera&) {
    float now = glm::length(fingers[1].position - fingers[0].position);
    float before = glm::length(fingers[1].previous - fingers[0].previous);
    float base = glm::length(baseScale_);
    // Fingers closer than a pixel give no usable ratio.
    if (now < 1 || before < 1 || !(base > 0) || now == before)
        return;
    float factor = std::pow(now / before, sensitivity);
    SceneObject& o = sceneObject();
    float current = glm::length(o.localScale()) / base;
    float lo = std::min(minScale, maxScale), hi = std::max(minScale, maxScale);
    // std::clamp needs ordered limits, hence lo and hi. At scale 3, fingers going from 100 to 150
    // pixels apart ask for 4.5 and get the default maximum, 4.
    float wanted = std::clamp(current * factor, lo, hi);
    if (!std::isfinite(wanted) || !(wanted > 0))
        return;
    o.setLocalScale(baseScale_ * wanted);
}

} // namespace refit
