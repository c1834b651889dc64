#pragma once
// Chooses, every frame, the one object of a list that lies closest to the centre of the view of
// the object it sits on (normally the camera): the smallest angle between this object's forward
// direction and the direction to the candidate. A change of choice is announced by the new
// choice first, then the withdrawal of the old one. Optionally only the chosen candidate stays
// selectable by touch.

#include "platform/gesture/TouchSelectable.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Signal.h"

#include <vector>

namespace refit {

class SelectableIfCloserToCameraCenter : public Component {
    REFIT_TYPE(SelectableIfCloserToCameraCenter, Component)

public:
    // A signal whose listeners receive one scene object.
    using MySceneObjectEvent = Signal<SelectableIfCloserToCameraCenter, Ref<SceneObject>>;

    // When true, every frame that has a choice enables the chosen entry's selectable and
    // disables all the others.
    bool notSelectableIfNotOnCenter = false;
    // The candidates; entry i stands for the object that carries it.
    std::vector<Ref<TouchSelectable>> selectables;
    // The current choice; -1 before the first.
    int selectedIndex = -1;
    MySceneObjectEvent onNewSelection;
    MySceneObjectEvent onDeselection;

    // Chooses the active entry at the smallest angle (the later one of equal angles) and
    // announces a change. With no active entry nothing changes. An empty entry is never chosen
    // and its switch is left alone (a warning once names it).
    void onFrame() override;

private:
    std::vector<bool> reportedEmpty;
};

} // namespace refit
