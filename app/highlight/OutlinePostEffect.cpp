#include "highlight/OutlinePostEffect.h"

#include "highlight/detail/HighlightArea.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"
#include "platform/render/Graphics.h"
#include "platform/render/RenderImage.h"
#include "platform/scene/Scene.h"
#include "platform/scene/World.h"

#include <cmath>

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

void OutlinePostEffect::aimMaskCamera() {
    Camera& temp = *TempCam;
    temp.copyFrom(*AttachedCamera);
    temp.clearFlags = CameraClearFlags::SolidColor;
    temp.backgroundColor = {0, 0, 0, 1};
    int layer = world().layerFromName("Outline");
    temp.cullingMask = static_cast<int>(1u << (static_cast<unsigned>(layer) & 31u));
}

ImageStepUse OutlinePostEffect::imageStepUse() {
    if (!TempCam || !AttachedCamera || !Post_Mat)
        return ImageStepUse::Transform; // not ready: the hook reports why
    aimMaskCamera();
    // No line can reach the picture: neither the mask nor a copy is needed.
    const Camera& camera = *AttachedCamera;
    if (maskedArea(*TempCam, camera.pixelWidth(), camera.pixelHeight()).empty())
        return ImageStepUse::PassThrough;
    return ImageStepUse::AfterDraw;
}

void OutlinePostEffect::onImageDrawn(RenderImage& image) {
    drawOutline(image);
}

void OutlinePostEffect::onImageRendered(RenderImage& source, RenderImage& destination) {
    aimMaskCamera();
    // The outline goes over the camera's picture, which the destination does not hold yet.
    Graphics::of(world()).blit(source, &destination);
    drawOutline(destination);
}

void OutlinePostEffect::drawOutline(RenderImage& picture) {
    Camera& temp = *TempCam;
    auto mask = std::make_shared<RenderImage>(
        RenderImageDesc{picture.width(), picture.height(), 0, RenderImageFormat::R8});
    mask->create();
    temp.targetTexture = mask;
    temp.renderWithShader(DrawSimple, "");
    if (!Post_Mat)
        throwNullReference("Post_Outline material of " + sceneObject().name());
    // The line lies within its width of the mask, so it is drawn round the masked objects only.
    const PixelRect area = maskedArea(temp, picture.width(), picture.height());
    if (!area.empty())
        Graphics::of(world()).blit(*mask, &picture, Post_Mat.get(), -1, area);
    mask->release();
}

PixelRect OutlinePostEffect::maskedArea(const Camera& maskCamera, int width, int height) const {
    ScreenArea area(maskCamera, width, height);
    for (MeshRenderer* r : world().findComponents<MeshRenderer>())
        if (r->enabled() && maskCamera.drawsLayer(r->sceneObject().layer()))
            area.add(r->worldBounds());
    // The line's width in pixels ("_Thickness") and two more for the filtered reads; an outline
    // shader that does not say how far it reaches is drawn everywhere.
    auto it = Post_Mat->floats().find("_Thickness");
    if (it == Post_Mat->floats().end() && !(Post_Outline && Post_Outline->hasDefault("_Thickness")))
        return {0, 0, width, height};
    float thickness =
        it != Post_Mat->floats().end() ? it->second : Post_Outline->defaultValue("_Thickness").x;
    if (!std::isfinite(thickness) || std::abs(thickness) > static_cast<float>(width + height))
        return {0, 0, width, height};
    return area.rect(static_cast<int>(std::ceil(std::abs(thickness))) + 2);
}

} // namespace refit
