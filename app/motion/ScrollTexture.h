#pragma once
// Scrolls the main texture of its object's shared material at a constant speed. Every object
// that shares the material scrolls with it, and the offset stays with the material.

#include "platform/math/Types.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace refit {

class ScrollTexture : public Component {
    REFIT_TYPE(ScrollTexture, Component)

public:
    // Texture offset change per second (u, v).
    Vec2 speed{0, 0};

    // Takes the renderer of its own object.
    void onFirstFrame() override;
    // Adds speed × frame time to the "_MainTex" offset of the renderer's shared material. Throws
    // NullReference when the object has no renderer or the renderer no material.
    void onFrame() override;

private:
    Ref<Renderer> rend;
};

} // namespace refit
