#pragma once
// The rectangle of a UI element inside its parent's: anchors (fractions of the parent's
// rectangle, (0, 0) top left, (1, 1) bottom right), a pivot (a fraction of the element's own
// rectangle), the pivot's position relative to the anchors (anchoredPosition, pixels, y down) and
// the size beyond the anchors' span (sizeDelta). The object's local scale (x, y) scales the
// element and its children about the pivot. A canvas at the root fills the screen whatever its
// own values. Objects under a canvas without a RectTransform fill their parent's rectangle.
// A CompactLayout beside it places the element otherwise inside a small parent.
//
// The computed rectangles are those of the UI system's latest layout pass (each frame in the
// input and render phases; UiSystem::layout() on request).

#include "platform/scene/Component.h"
#include "platform/ui/toolkit/UiRect.h"

namespace refit {

class RectTransform : public Component {
    REFIT_TYPE(RectTransform, Component)

public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // Stretches the element over its parent's whole rectangle.
    void fillParent();
    // The rectangle in the parent's unscaled space, as of the latest layout.
    const UiRect& rect() const { return rect_; }
    // The rectangle on the screen, in pixels, as of the latest layout.
    const UiRect& screenRect() const { return screenRect_; }

    void onCreate() override;

    // The element's rectangle for a parent rectangle, from the fields alone.
    UiRect computeRect(const UiRect& parent) const;
    // The rectangle that these anchors, pivot, position and size give inside a parent's.
    static UiRect place(const UiRect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                        Vec2 anchoredPosition, Vec2 sizeDelta);

private:
    friend class UiSystem;
    Vec4 screenRectValue() const;
    UiRect rect_;
    UiRect screenRect_;
};

} // namespace refit
