#pragma once
// The base of a carousel cell: the component on the cell template that the list finds on each
// copy. The list gives it its row (DataIndex), shows and hides it, and tells it its place along
// the carousel (0 to 1 across the visible window) through UpdatePosition, which the cell turns
// into a pose (usually by sampling an animation at that point).

#include "platform/scene/Component.h"

namespace refit {

class ScrollList;

class ScrollCell : public Component {
    REFIT_TYPE(ScrollCell, Component)

public:
    int DataIndex = 0;

    // Places the cell for a carousel position; the base does nothing.
    virtual void UpdatePosition(float position) {}
    // Activates or deactivates the cell's object.
    void SetVisible(bool visible);
    // The list that made the cell; nullptr for the template itself.
    ScrollList* list() const { return list_.get(); }

private:
    friend class ScrollList;
    Ref<ScrollList> list_;
};

} // namespace refit
