#pragma once
// Scales a root canvas with the screen. ScaleWithScreenSize lays the canvas out at the reference
// resolution's proportions and scales it to the screen, by the width's ratio (match 0), the
// height's (match 1) or a geometric blend between them. ConstantPhysicalSize keeps a canvas unit
// the same size on every screen: screen dots per inch over referenceDpi, so that a 48-unit
// button is a finger's width on a phone and on a tablet alike. Without a scaler a canvas is laid
// out in screen pixels.

#include "platform/scene/Component.h"

namespace refit {

enum class CanvasScaleMode { ScaleWithScreenSize, ConstantPhysicalSize };

class CanvasScaler : public Component {
    REFIT_TYPE(CanvasScaler, Component)

public:
    CanvasScaleMode uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1280, 720};
    float matchWidthOrHeight = 0;
    // The density at which one canvas unit is one pixel.
    float referenceDpi = 160;
    // Screens whose density nobody reports (headless, a display that hides its size) are taken
    // for a tablet whose shorter side is this many inches.
    float assumedShortSideInches = 4.5f;

    // The factor from canvas units to screen pixels for a screen size and its density (dots per
    // inch; 0 or less when unknown); 1 for unusable settings (a reference not above 0).
    float scaleFactor(Vec2 screen, float screenDpi = 0) const;
    // The density used for a screen: screenDpi when it is known, else the assumed tablet's.
    float effectiveDpi(Vec2 screen, float screenDpi) const;
};

} // namespace refit
