#include "piecelist/detail/Siblings.h"

#include "platform/scene/SceneObject.h"

namespace refit::detail {

void moveToLastSibling(SceneObject& object) {
    SceneObject* parent = object.parent();
    if (!parent || object.siblingIndex() == static_cast<int>(parent->childCount()) - 1)
        return;
    // Re-parenting appends the object to its new parent's children; going by the scene's roots
    // makes the same parent a new one.
    object.setParent(nullptr, false);
    object.setParent(parent, false);
}

} // namespace refit::detail
