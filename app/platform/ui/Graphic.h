#pragma once
// The base of the UI elements that draw: a colour, and whether the element takes part in pointer
// hit tests.

#include "platform/math/Types.h"
#include "platform/scene/Component.h"

namespace refit {

class Graphic : public Component {
    REFIT_TYPE(Graphic, Component)

public:
    const Rgba& color() const { return color_; }
    void setColor(const Rgba& c) { color_ = c; }
    // Whether the element takes part in pointer hit tests.
    bool raycastTarget = true;

private:
    Rgba color_{1, 1, 1, 1};
};

} // namespace refit
