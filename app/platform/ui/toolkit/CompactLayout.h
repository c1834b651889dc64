#pragma once
// Another placement of a UI element for a small parent: while the parent's rectangle is narrower
// than belowWidth or shorter than belowHeight (in its own units; 0 leaves that side out), the
// element is laid out with these anchors, pivot, position and size instead of its
// RectTransform's, so that one scene holds the layout of a tablet and of a phone. An element with
// several takes the first enabled one that applies. An element sized by a ContentSizeFitter, and
// a scroll view's content, keep their RectTransform's placement (their own parts move them).

#include "platform/scene/Component.h"
#include "platform/ui/toolkit/UiRect.h"

namespace refit {

class CompactLayout : public Component {
    REFIT_TYPE(CompactLayout, Component)

public:
    float belowWidth = 0;
    float belowHeight = 0;
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // Whether this placement is the one for a parent of this size.
    bool appliesTo(Vec2 parentSize) const;
    // The element's rectangle inside the parent's, from this placement.
    UiRect computeRect(const UiRect& parent) const;
};

} // namespace refit
