#include "highlight/OutlinePostEffect.h"

#include "platform/render/Graphics.h"
#include "platform/render/RenderImage.h"
#include "platform/scene/Scene.h"
#include "platform/scene/World.h"

namespace refit {

void OutlinePostEffect::bind(TypeBuilder<OutlinePostEffect>& t) {
    t.field("Post_Outline", &OutlinePostEffect::Post_Outline)
        .field("DrawSimple", &OutlinePostEffect::DrawSimple);
}

void OutlinePostEffect::onFirstFrame() {
    AttachedCamera = Ref<Camera>(getComponent<Camera>());
    SceneObject& holder = sceneObject().scene()->createObject("Outline Mask Camera");
    Camera& temp = holder.addComponent<Camera>();
    temp.setEnabled(false);
    TempCam = Ref<Camera>(temp);
    if (!Post_Outline)
        throwNullReference("Post_Outline shader of " + sceneObject().name());
    Post_Mat = std::make_shared<Material>(Post_Outline->name());
}

void OutlinePostEffect::onImageRendered(RenderImage& source, RenderImage& destination) {
    Camera& temp = *TempCam;
    temp.copyFrom(*AttachedCamera);
    temp.clearFlags = CameraClearFlags::SolidColor;
    temp.backgroundColor = {0, 0, 0, 1};
    int layer = world().layerFromName("Outline");
    temp.cullingMask = static_cast<int>(1u << (static_cast<unsigned>(layer) & 31u));
    auto mask = std::make_shared<RenderImage>(
        RenderImageDesc{source.width(), source.height(), 0, RenderImageFormat::R8});
    mask->create();
    temp.targetTexture = mask;
    temp.renderWithShader(DrawSimple, "");
    Graphics& g = Graphics::of(world());
    // The outline goes over the camera's picture, which the destination does not hold yet.
    g.blit(source, &destination);
    if (!Post_Mat)
        throwNullReference("Post_Outline material of " + sceneObject().name());
    g.blit(*mask, &destination, Post_Mat.get());
    mask->release();
}

} // namespace refit
