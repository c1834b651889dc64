#pragma once
// A dotted connector line between two points that can follow two anchor objects, asked of the
// scene's dotted-line drawer every frame while updateDraw is on.

#include "platform/math/Types.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace refit {

class DrawDottedLine : public Component {
    REFIT_TYPE(DrawDottedLine, Component)

public:
    bool updateDraw = true;
    // World-space ends; overwritten each drawn frame by the anchors that exist.
    Vec3 pointA{0};
    Vec3 pointB{0};
    Ref<SceneObject> transformPointA;
    Ref<SceneObject> transformPointB;

    void UpdateDraw(bool yes) { updateDraw = yes; }

    void onFrame() override;

private:
    // One warning for a missing drawer until one turns up, rather than one every frame.
    bool warnedNoDrawer_ = false;
};

} // namespace refit
