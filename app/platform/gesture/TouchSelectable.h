#pragma once
// Makes its object selectable by touch: a tap (press and release without a drag) on the
// object's collider selects it and deselects the other selectables of the world; a tap on
// nothing deselects them all. A disabled selectable cannot be selected by a tap (one already
// selected stays so until deselected). Gestures with onlyWhenSelected act only while their
// object's selectable is selected.

#include "platform/scene/Component.h"
#include "platform/scene/Signal.h"

namespace refit {

class TouchSelectable : public Component {
    REFIT_TYPE(TouchSelectable, Component)

public:
    Signal<TouchSelectable> onSelected;
    Signal<TouchSelectable> onDeselected;

    bool isSelected() const { return selected_; }
    // Selects this one and deselects every other selectable of the world; no-op when selected.
    void Select();
    // No-op when not selected.
    void Deselect();

private:
    bool selected_ = false;
};

} // namespace refit
