/*
 * Changes the layer of a passed object and remembers nothing: the way back leads to layer 0, even
 * for an object that came from another layer.
 */
#include "highlight/SetLayer.h"

namespace refit {

void SetLayer::bind(TypeBuilder<SetLayer>& t) {
    t.field("layerIndex", &SetLayer::layerIndex)
        .op("SetLayerOfSceneObject", &SetLayer::SetLayerOfSceneObject)
        .op("SetLayerOfSceneObjectToDefault", &SetLayer::SetLayerOfSceneObjectToDefault);
}

void SetLayer::SetLayerOfSceneObject(Ref<SceneObject> go) {
    go->setLayer(layerIndex);
}

void SetLayer::SetLayerOfSceneObjectToDefault(Ref<SceneObject> go) {
    go->setLayer(0);
}

} // namespace refit
