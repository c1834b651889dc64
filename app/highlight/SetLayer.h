#pragma once
// Moves a handed object (alone, not its children) onto layerIndex or back to the default layer:
// the switch of the post-process outline when layerIndex is the "Outline" layer.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace refit {

class SetLayer : public Component {
    REFIT_TYPE(SetLayer, Component)

public:
    int layerIndex = 0;

    void SetLayerOfSceneObject(Ref<SceneObject> go);
    void SetLayerOfSceneObjectToDefault(Ref<SceneObject> go);
};

} // namespace refit
