/*
 * Forwards a show or hide request to the label component found on the object passed in, holding no
 * references itself.
 */
#include "behaviours/LabelManager.h"

#include "behaviours/LabelController.h"
#include "platform/core/Errors.h"

namespace refit {

namespace {
// Makes both checks before either operation acts; the second message names the object, so the log
// tells which one lacks its controller.
LabelController& controllerOf(SceneObject* go) {
    if (!go)
        throwNullReference("SceneObject");
    auto* controller = go->getComponent<LabelController>();
    if (!controller)
        throwNullReference("LabelController of " + go->name());
    return *controller;
}
} // namespace

void LabelManager::bind(TypeBuilder<LabelManager>& t) {
    t.op("ShowSceneObjectLabel", &LabelManager::ShowSceneObjectLabel)
        .op("HideSceneObjectLabel", &LabelManager::HideSceneObjectLabel);
}

void LabelManager::ShowSceneObjectLabel(SceneObject* go) {
    controllerOf(go).Show();
}

void LabelManager::HideSceneObjectLabel(SceneObject* go) {
    controllerOf(go).Hide();
}

} // namespace refit
