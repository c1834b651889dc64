#pragma once
// The visible parts of a Slider on the same object: the fill (stretched from the start of the
// direction to the value) and the handle (at the value), both RectTransforms below the track
// whose anchors the layout sets; and the drag that sets the slider's value from the pointer's
// place along the track (the handle's parent, else the fill's, else the slider's own
// rectangle). A Slider without one is dragged left to right along its own rectangle.

#include "platform/ui/Slider.h"
#include "platform/ui/toolkit/PointerDragHandler.h"
#include "platform/ui/toolkit/RectTransform.h"

namespace refit {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class SliderTrack : public Component, public PointerDragHandler {
    REFIT_TYPE(SliderTrack, Component)

public:
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;

    void onCreate() override;

    // The fill's and handle's anchors for the slider's value.
    void placeParts();

    bool dragsFromPress() const override { return true; }
    bool acceptsDrag() const override;
    void onBeginDrag(const PointerEventData& event) override;
    void onDrag(const PointerEventData& event) override;

    // 0 at the start of the direction, 1 at its end, for a screen point over this track.
    static float fraction(const UiRect& track, SliderDirection direction, Vec2 point);

private:
    UiRect trackRect() const;
    float grabOffset_ = 0;
};

} // namespace refit
