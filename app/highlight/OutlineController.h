#pragma once
// The material outline of its own object: sets "_Outline" of the renderer's second material
// (its own copy) to width to show the outline and to 0 to hide it.

#include "platform/render/Renderer.h"
#include "platform/scene/Component.h"

namespace refit {

class OutlineController : public Component {
    REFIT_TYPE(OutlineController, Component)

public:
    float width = 0.1f;

    void onFirstFrame() override;
    void StartSceneObjectOutline();
    void StopSceneObjectOutline();

private:
    Ref<Renderer> rend;
};

} // namespace refit
