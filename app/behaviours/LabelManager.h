#pragma once
// Shows and hides the label of whatever scene object a signal carries, through the
// LabelController on that object itself.

#include "platform/scene/Component.h"

namespace refit {

class LabelManager : public Component {
    REFIT_TYPE(LabelManager, Component)

public:
    // Calls Show() of the LabelController on go (not on its children). Throws NullReference,
    // changing nothing, when go is missing or has no LabelController.
    void ShowSceneObjectLabel(SceneObject* go);
    // The same with Hide().
    void HideSceneObjectLabel(SceneObject* go);
};

} // namespace refit
