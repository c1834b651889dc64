/*
 * Computes an element's rectangle from its parent's. computeRect passes the element's own fields
 * to the static place(), which also serves callers with other values.
 */
#include "platform/ui/toolkit/RectTransform.h"

#include "platform/ui/toolkit/UiSystem.h"

namespace refit {

void RectTransform::bind(TypeBuilder<RectTransform>& t) {
    t.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta)
        .property("screenRect", &RectTransform::screenRectValue)
        .op("FillParent", &RectTransform::fillParent);
}

// The UI system runs once some element exists, so that scenes need no extra set-up.
void RectTransform::onCreate() {
    UiSystem::of(world());
}

// The pivot can stay as it is: with no offset and no extra size it cancels out of the result.
void RectTransform::fillParent() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

UiRect RectTransform::computeRect(const UiRect& parent) const {
    return place(parent, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
}

UiRect RectTransform::place(const UiRect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                            Vec2 anchoredPosition, Vec2 sizeDelta) {
    Vec2 span = parent.size();
    Vec2 lo = parent.min + anchorMin * span;
    Vec2 hi = parent.min + anchorMax * span;
    Vec2 size = (hi - lo) + sizeDelta;
    // Along x, with a parent from 0 to 200, anchors and pivot at 0.5, position 10 and sizeDelta
    // 100: lo and hi are 100, the pivot lands at 110, and the rectangle runs from 60 to 160.
    Vec2 pivotAt = lo + (hi - lo) * pivot + anchoredPosition;
    UiRect r;
    r.min = pivotAt - size * pivot;
    // A negative sizeDelta larger than the span gives an empty rectangle, not an inverted one.
    r.max = r.min + glm::max(size, Vec2(0));
    return r;
}

// Packed as left, top, right, bottom: edges, not a width and height.
Vec4 RectTransform::screenRectValue() const {
    return {screenRect_.min.x, screenRect_.min.y, screenRect_.max.x, screenRect_.max.y};
}

} // namespace refit
