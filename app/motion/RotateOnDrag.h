#pragma once
// Turns its object under the finger or mouse while the object is dragged (the object needs a
// collider for the drag to reach it): horizontal movement about the world vertical axis,
// vertical movement about the world x axis.

#include "platform/scene/Component.h"

namespace refit {

class RotateOnDrag : public Component {
    REFIT_TYPE(RotateOnDrag, Component)

public:
    // Drag sensitivity: one axis unit of pointer movement turns the object by rotSpeed × π/180
    // degrees.
    float rotSpeed = 100;

    // Turns by -"Mouse X" × rotSpeed × π/180 degrees about world up, then by
    // "Mouse Y" × rotSpeed × π/180 degrees about world right.
    void onDragged() override;
};

} // namespace refit
