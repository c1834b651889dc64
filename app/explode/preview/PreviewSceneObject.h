#pragma once
// The preview of one piece on its own: a copy of the piece at the world origin on the preview
// layer, which the visitor turns by dragging it and scales by a two-finger pinch, seen through
// the preview camera, with a delete button that closes it. While it is open the specimen's own
// touch gestures are off.

#include "platform/render/Camera.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace refit {

class PreviewSceneObject : public Component {
    REFIT_TYPE(PreviewSceneObject, Component)

public:
    // The layer the copy's own object is put on; the preview camera draws it.
    static constexpr int PreviewLayer = 8;

    // The object that holds the preview camera (on itself or below). Inactive while closed.
    Ref<SceneObject> previewCamera;
    // The delete button's object. Inactive while closed.
    Ref<SceneObject> deleteButton;

    // Deactivates the preview camera's object and finds its camera (inactive objects included).
    void onFirstFrame() override;

    // Replaces the copy shown (if any) with a copy of target: switches the specimen's gestures
    // off, copies target under this object at the world origin with no rotation, puts it on the
    // preview layer with a mesh collider, drag rotation (rotSpeed 160) and a two-finger pinch on
    // the preview camera, then shows the preview camera and the delete button. An empty target
    // is refused (NullReference) before anything changes.
    void InstantiatePreview(Ref<SceneObject> target);
    // Gives the specimen its gestures back, destroys the copy (if any) and hides the preview
    // camera and the delete button.
    void Delete();

    // The copy shown; nullptr when none.
    SceneObject* shown() const { return previewSceneObject.get(); }

private:
    Ref<SceneObject> previewSceneObject;
    Ref<Camera> previewCam;
};

} // namespace refit
