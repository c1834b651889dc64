/*
 * Keeps one selection per world by having Select clear the others through their own Deselect, so
 * their signals fire too.
 */
#include "platform/gesture/TouchSelectable.h"

#include "platform/scene/World.h"

namespace refit {

void TouchSelectable::bind(TypeBuilder<TouchSelectable>& t) {
    t.field("onSelected", &TouchSelectable::onSelected)
        .field("onDeselected", &TouchSelectable::onDeselected)
        .property("isSelected", &TouchSelectable::isSelected)
        .op("Select", &TouchSelectable::Select)
        .op("Deselect", &TouchSelectable::Deselect);
}

void TouchSelectable::Select() {
    if (selected_)
        return;
    for (TouchSelectable* other : world().findComponents<TouchSelectable>(true))
        if (other != this)
            other->Deselect();
    // The flag changes before the signal, so handlers see the new state and a repeated Select from
    // one returns at once.
    selected_ = true;
    onSelected.invoke();
}

void TouchSelectable::Deselect() {
    if (!selected_)
        return;
    selected_ = false;
    onDeselected.invoke();
}

} // namespace refit
