/*
 * Looks up the renderer anew at each call and keeps no record of what is outlined, so each object
 * started needs its own stop.
 */
#include "highlight/OutlineManager.h"

#include "highlight/detail/OutlineMaterial.h"
#include "platform/render/Renderer.h"

namespace refit {

void OutlineManager::bind(TypeBuilder<OutlineManager>& t) {
    t.field("width", &OutlineManager::width)
        .op("StartSceneObjectOutline", &OutlineManager::StartSceneObjectOutline)
        .op("SopSceneObjectOutline", &OutlineManager::SopSceneObjectOutline);
}

void OutlineManager::StartSceneObjectOutline(Ref<SceneObject> go) {
    // go must refer to an object that carries a Renderer itself.
    detail::setOutlineWidth(*Ref<Renderer>(go->getComponent<Renderer>()), width);
}

void OutlineManager::SopSceneObjectOutline(Ref<SceneObject> go) {
    detail::setOutlineWidth(*Ref<Renderer>(go->getComponent<Renderer>()), 0);
}

} // namespace refit
