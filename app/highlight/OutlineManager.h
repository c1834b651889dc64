#pragma once
// The material outline of any object handed to it (the selection signals hand objects): sets
// "_Outline" of the second material of the renderer on that object itself, not its children.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace refit {

class OutlineManager : public Component {
    REFIT_TYPE(OutlineManager, Component)

public:
    float width = 0.1f;

    void StartSceneObjectOutline(Ref<SceneObject> go);
    void SopSceneObjectOutline(Ref<SceneObject> go);
};

} // namespace refit
