#pragma once
// Clips the drawing and the hit tests of everything below its object to the object's rectangle
// (a scroll view's viewport).

#include "platform/scene/Component.h"

namespace refit {

class RectMask : public Component {
    REFIT_TYPE(RectMask, Component)
};

} // namespace refit
