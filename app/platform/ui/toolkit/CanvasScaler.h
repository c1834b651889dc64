#pragma once
// Scales a root canvas with the screen: the canvas is laid out at the reference resolution's
// proportions and scaled to the screen, by the width's ratio (match 0), the height's (match 1)
// or a geometric blend between them. Without one a canvas is laid out in screen pixels.

#include "platform/scene/Component.h"

namespace refit {

class CanvasScaler : public Component {
    REFIT_TYPE(CanvasScaler, Component)

public:
    Vec2 referenceResolution{1280, 720};
    float matchWidthOrHeight = 0;

    // The factor from canvas units to screen pixels for a screen size; 1 for unusable
    // settings (a reference size not above 0).
    float scaleFactor(Vec2 screen) const;
};

} // namespace refit
