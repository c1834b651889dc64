#pragma once
// A scroll bar: a value from 0 to 1 and a handle covering `size` of the track, placed along the
// direction (BottomToTop: value 0 puts the handle at the bottom, 1 at the top). The handle is a
// RectTransform below the track (handleRect's parent); the layout sets its anchors. Dragging the
// handle or pressing the track moves the value; assigning a value clamps it to 0..1 (and to a
// step when numberOfSteps > 1), and the value-changed listeners hear it only when it changed.

#include "platform/scene/Signal.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/toolkit/PointerDragHandler.h"
#include "platform/ui/toolkit/RectTransform.h"

namespace refit {

enum class ScrollbarDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Scrollbar : public Selectable, public PointerDragHandler {
    REFIT_TYPE(Scrollbar, Selectable)

public:
    float value() const { return value_; }
    void setValue(float value);
    void setValueWithoutNotify(float value);
    float size() const { return size_; }
    // Clamped to 0..1.
    void setSize(float size);
    int numberOfSteps() const { return steps_; }
    void setNumberOfSteps(int steps);

    ScrollbarDirection direction = ScrollbarDirection::BottomToTop;
    Ref<RectTransform> handleRect;
    Signal<Scrollbar, float> onValueChanged;

    void onCreate() override;

    // The handle's anchors for the current value and size.
    void placeHandle();

    bool dragsFromPress() const override { return true; }
    bool acceptsDrag() const override;
    void onBeginDrag(const PointerEventData& event) override;
    void onDrag(const PointerEventData& event) override;

private:
    float constrain(float v) const;
    // 0 at the start of the direction, 1 at its end, for a screen point over the track.
    float fractionAlongTrack(Vec2 point) const;
    float value_ = 0;
    float size_ = 0.2f;
    int steps_ = 0;
    float grabOffset_ = 0;
};

} // namespace refit
