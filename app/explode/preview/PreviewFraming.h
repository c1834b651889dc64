#pragma once
// Frames the piece of a PreviewSceneObject in the preview camera on this object: when a new copy
// shows, turns it so that its broad face (the side its outer surface lies on) faces the camera,
// its long side across, and moves the camera so that the piece's box takes a set share of the
// view, centred. The visitor turns and pinches the copy afterwards as before; a copy is framed
// once, when it first shows.

#include "explode/preview/PreviewSceneObject.h"
#include "platform/render/Camera.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace refit {

class PreviewFraming : public Component {
    REFIT_TYPE(PreviewFraming, Component)

public:
    // The preview whose copy is framed. Nothing happens without one.
    Ref<PreviewSceneObject> preview;
    // The share of the view's height and width the piece's box takes at most (0.05..1).
    float fill = 0.4f;
    // The index range of the piece's mesh whose side faces the visitor: the models keep the
    // specimen's outer surface first. A piece without it shows either broad face.
    int faceSubMesh = 0;

    void onEnabled() override;
    void onFrame() override;

    // Frames the copy now (if one shows), even one framed already.
    void FrameCopy();

private:
    Ref<SceneObject> framed;
};

} // namespace refit
