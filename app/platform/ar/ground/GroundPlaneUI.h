#pragma once
// The ground-plane interface: a canvas of buttons (place, reset, anchor stages...). It tells the
// rest of the scene whether the visitor's press is on one of its buttons, so that such presses
// never move the content.

#include "platform/scene/Component.h"

#include <cstdint>

namespace refit {

class GroundPlaneUI : public Component {
    REFIT_TYPE(GroundPlaneUI, Component)

public:
    // True while the primary press that is held began on an enabled button under this object.
    bool IsCanvasButtonPressed();

private:
    bool onButton(Vec2 point) const;
    bool pressedOnButton_ = false;
    std::int64_t evaluated_ = -1;
};

} // namespace refit
