/*
 * Animates a texture by adding to the offset stored in the shared material, which is the only
 * place where the scroll position is kept. The renderer is looked up once, before the per-frame
 * work uses it.
 */
#include "motion/ScrollTexture.h"

#include "platform/core/Errors.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace refit {

namespace {
constexpr const char* MainTexture = "_MainTex";
} // namespace

void ScrollTexture::bind(TypeBuilder<ScrollTexture>& t) {
    t.field("speed", &ScrollTexture::speed).requiresComponent<MeshRenderer>();
}

void ScrollTexture::onFirstFrame() {
    rend = getComponent<Renderer>();
}

void ScrollTexture::onFrame() {
    std::shared_ptr<Material> shared = rend->sharedMaterial();
    if (!shared)
        throwNullReference("shared material");
    // The offset is read back and added to, so two scrollers on one material add up their speeds.
    shared->setTextureOffset(MainTexture,
                             shared->textureOffset(MainTexture) + speed * world().time().deltaTime);
}

} // namespace refit
