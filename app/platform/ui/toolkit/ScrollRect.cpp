/*
 * Scrolls content inside a viewport by one position from 0 to 1 per axis. Drags and the wheel both
 * go through scrollBy, which turns pixels into a change of position. placeContent turns the
 * position into the content's anchoredPosition and records the overflow that scrollBy divides by,
 * so scrolling works from the latest placement.
 */
#include "platform/ui/toolkit/ScrollRect.h"

#include "platform/ui/toolkit/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace refit {

void ScrollRect::bind(TypeBuilder<ScrollRect>& t) {
    t.field("content", &ScrollRect::content)
        .field("horizontal", &ScrollRect::horizontal)
        .field("vertical", &ScrollRect::vertical)
        .field("horizontalScrollbar", &ScrollRect::horizontalScrollbar)
        .field("verticalScrollbar", &ScrollRect::verticalScrollbar)
        .field("scrollSensitivity", &ScrollRect::scrollSensitivity)
        .field("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition,
               &ScrollRect::setVerticalNormalizedPosition)
        .field("horizontalNormalizedPosition", &ScrollRect::horizontalNormalizedPosition,
               &ScrollRect::setHorizontalNormalizedPosition);
}

// Paired with onDisabled, so that the UI system has the view listed only while it is enabled.
void ScrollRect::onEnabled() {
    UiSystem::of(world()).addScrollRect(*this);
}
void ScrollRect::onDisabled() {
    UiSystem::of(world()).removeScrollRect(*this);
}

// An attached bar's value wins over vertical_, so moving the bar scrolls the content without any
// message to this view.
float ScrollRect::verticalNormalizedPosition() const {
    if (Scrollbar* bar = verticalScrollbar.get())
        return bar->value();
    return vertical_;
}

void ScrollRect::setVerticalNormalizedPosition(float position) {
    // std::clamp would let NaN through, and it would then reach the content's position.
    if (!std::isfinite(position))
        return;
    position = std::clamp(position, 0.0f, 1.0f);
    vertical_ = position;
    if (Scrollbar* bar = verticalScrollbar.get())
        bar->setValue(position);
}

float ScrollRect::horizontalNormalizedPosition() const {
    if (Scrollbar* bar = horizontalScrollbar.get())
        return bar->value();
    return horizontal_;
}

void ScrollRect::setHorizontalNormalizedPosition(float position) {
    if (!std::isfinite(position))
        return;
    position = std::clamp(position, 0.0f, 1.0f);
    horizontal_ = position;
    if (Scrollbar* bar = horizontalScrollbar.get())
        bar->setValue(position);
}

// With a viewport from 0 to 200 and content 500 tall, the overflow is 300: position 1 puts the
// content's top at 0, 0.5 at -150, and 0 at -300, where the bottoms meet. Content smaller than the
// viewport has no overflow and stays at the top left on the scrolling axes.
void ScrollRect::placeContent(RectTransform& c, const UiRect& viewport) {
    UiRect r = c.computeRect(viewport);
    Vec2 csize = r.size(), vsize = viewport.size();
    overflow_ = glm::max(csize - vsize, Vec2(0));
    // Vertical: position 1 puts the content's top on the viewport's top.
    float top = viewport.min.y - (1 - verticalNormalizedPosition()) * overflow_.y;
    // Horizontally 0 is the left end, so the position is not inverted as it is above.
    float left = viewport.min.x - horizontalNormalizedPosition() * overflow_.x;
    // Shifting by the difference between the wanted and the computed edge works for any anchors
    // and pivot.
    if (vertical)
        c.anchoredPosition.y += top - r.min.y;
    if (horizontal)
        c.anchoredPosition.x += left - r.min.x;
    // The bar's size is the visible share of the content: 200 of 500 gives 0.4, and empty content
    // gives a full bar.
    if (Scrollbar* bar = verticalScrollbar.get())
        bar->setSize(csize.y > 0 ? std::min(1.0f, vsize.y / csize.y) : 1.0f);
    if (Scrollbar* bar = horizontalScrollbar.get())
        bar->setSize(csize.x > 0 ? std::min(1.0f, vsize.x / csize.x) : 1.0f);
}

void ScrollRect::scrollBy(Vec2 pixels) {
    // Content moving up (negative y) shows what lies further down: towards position 0.
    if (vertical && overflow_.y > 0)
        setVerticalNormalizedPosition(verticalNormalizedPosition() + pixels.y / overflow_.y);
    // The sign is opposite to the vertical case: with an overflow of 300, dragging 30 pixels right
    // lowers the position by 0.1, which moves the content 30 to the right.
    if (horizontal && overflow_.x > 0)
        setHorizontalNormalizedPosition(horizontalNormalizedPosition() - pixels.x / overflow_.x);
}

void ScrollRect::onDrag(const PointerEventData& event) {
    scrollBy(event.delta);
}

// The wheel drives one axis, the vertical one if enabled; positive steps lead towards the top, or
// else towards the left end.
void ScrollRect::onScroll(float steps) {
    scrollBy(vertical ? Vec2(0, steps * scrollSensitivity) : Vec2(steps * scrollSensitivity, 0));
}

} // namespace refit
