#pragma once
// The plane finder: a tap on the screen (press and release without dragging, not on the UI)
// hit-tests the ground plane and has the content-positioning component on the same object place
// its content there. onInteractiveHitTest reports each tap that hit the floor.

#include "platform/scene/Component.h"
#include "platform/scene/Signal.h"

namespace refit {

class PlaneFinder : public Component {
    REFIT_TYPE(PlaneFinder, Component)

public:
    // Pixels a press may move and still count as a tap.
    float tapSlop = 12;
    Signal<PlaneFinder> onInteractiveHitTest;

    void onFrame() override;
    // Hit-tests the floor at a screen point (pixels, top left, y down) and places the content
    // there; false when the floor was not hit.
    bool PerformHitTest(Vec2 screenPoint);

private:
    bool pressed_ = false;
    Vec2 pressedAt_{0};
    bool moved_ = false;
};

} // namespace refit
