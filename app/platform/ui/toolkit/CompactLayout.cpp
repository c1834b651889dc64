/*
 * Decides from the parent's size whether the alternative placement applies, and computes it with
 * RectTransform's own arithmetic.
 */
#include "platform/ui/toolkit/CompactLayout.h"

#include "platform/ui/toolkit/RectTransform.h"

namespace refit {

void CompactLayout::bind(TypeBuilder<CompactLayout>& t) {
    t.field("belowWidth", &CompactLayout::belowWidth)
        .field("belowHeight", &CompactLayout::belowHeight)
        .field("anchorMin", &CompactLayout::anchorMin)
        .field("anchorMax", &CompactLayout::anchorMax)
        .field("pivot", &CompactLayout::pivot)
        .field("anchoredPosition", &CompactLayout::anchoredPosition)
        .field("sizeDelta", &CompactLayout::sizeDelta);
}

// One short side is enough, and the comparison is strict: with belowWidth 600, a parent 599 wide
// qualifies and one 600 wide does not.
bool CompactLayout::appliesTo(Vec2 parentSize) const {
    return (belowWidth > 0 && parentSize.x < belowWidth) ||
           (belowHeight > 0 && parentSize.y < belowHeight);
}

UiRect CompactLayout::computeRect(const UiRect& parent) const {
    return RectTransform::place(parent, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
}

} // namespace refit
