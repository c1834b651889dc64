#pragma once
// The face of the captions' on/off control, which says its state plainly: while the toggle is on
// its face is filled (onFaceColor) and its label reads onText, while off the face takes
// offFaceColor, so that the control's own image shows round it as an outline, and the label
// reads offText. Kept in step every frame, whatever changed the toggle.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

#include <string>

namespace refit {

class CaptionToggle : public Component {
    REFIT_TYPE(CaptionToggle, Component)

public:
    // The toggle shown; when empty, the Toggle on this object.
    Ref<Toggle> toggle;
    // The face inside the outline, and the label; either may stay empty.
    Ref<Image> face;
    Ref<Text> label;
    std::string onText = "Captions on";
    std::string offText = "Captions off";
    Rgba onFaceColor{0.96f, 0.72f, 0.26f, 1};
    Rgba offFaceColor{0.13f, 0.15f, 0.18f, 1};
    Rgba onLabelColor{0.07f, 0.065f, 0.06f, 1};
    Rgba offLabelColor{0.96f, 0.95f, 0.92f, 1};

protected:
    void onFirstFrame() override { onFrame(); }
    void onFrame() override;
};

} // namespace refit
