#pragma once
// A scroll view: moves its content (a RectTransform, a direct child of the viewport, whose
// rectangle is the one that shows) inside the viewport. The normalised positions run from 0 to 1:
// vertically 1 shows the content's top and 0 its bottom, horizontally 0 its left and 1 its right
// edge. A linked scroll bar is the position's source: its value is read at each layout and set
// when the content is dragged or the wheel turns, and its size is set to the visible fraction.
// Content no larger than the viewport stays at the start.

#include "platform/scene/Component.h"
#include "platform/ui/toolkit/PointerDragHandler.h"
#include "platform/ui/toolkit/RectTransform.h"
#include "platform/ui/toolkit/Scrollbar.h"

namespace refit {

class ScrollRect : public Component, public PointerDragHandler {
    REFIT_TYPE(ScrollRect, Component)

public:
    Ref<RectTransform> content;
    bool horizontal = false;
    bool vertical = true;
    Ref<Scrollbar> horizontalScrollbar;
    Ref<Scrollbar> verticalScrollbar;
    // Pixels per wheel step.
    float scrollSensitivity = 20;

    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float position);
    float horizontalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(float position);

    void onEnabled() override;
    void onDisabled() override;

    // Called by the layout once the content's rectangle inside the viewport is known: moves the
    // content to the normalised positions and sizes the scroll bars.
    void placeContent(RectTransform& content, const UiRect& viewport);

    void onDrag(const PointerEventData& event) override;
    void onScroll(float steps) override;

private:
    // Moves by pixels of content (y down), keeping inside the ends.
    void scrollBy(Vec2 pixels);
    float vertical_ = 1;
    float horizontal_ = 0;
    Vec2 overflow_{0}; // content size beyond the viewport, as of the latest layout
};

} // namespace refit
