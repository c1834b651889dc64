#pragma once
// Sibling order helpers for the information side's components.

namespace refit {
class SceneObject;
}

namespace refit::detail {

// Moves a child to the last place among its parent's children, keeping its local placement, so
// that it is drawn over its siblings. A root object is left where it is.
void moveToLastSibling(SceneObject& object);

} // namespace refit::detail
