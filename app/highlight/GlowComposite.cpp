#include "highlight/GlowComposite.h"

#include "highlight/detail/GlowBlur.h"
#include "highlight/detail/HighlightArea.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/Shader.h"
#include "platform/scene/World.h"

namespace refit {

void GlowComposite::bind(TypeBuilder<GlowComposite>& t) {
    t.field("Intensity", &GlowComposite::Intensity).requiresComponent<Camera>();
}

void GlowComposite::onEnabled() {
    _compositeMat = std::make_shared<Material>("Hidden/GlowComposite");
}

PixelRect GlowComposite::glowArea(int width, int height) const {
    static const int rectId = Shader::propertyToId(detail::GlowRectProperty);
    const Vec4* where = Graphics::of(world()).globalVector(rectId);
    return where ? detail::uvToRect(*where, width, height) : PixelRect{0, 0, width, height};
}

ImageStepUse GlowComposite::imageStepUse() {
    const Camera* camera = getComponent<Camera>();
    if (!camera)
        return ImageStepUse::Transform;
    // The camera's own command lists may publish the glow's area while it draws: the area is
    // read once the camera has drawn.
    for (CameraEvent event : {CameraEvent::BeforeForwardOpaque, CameraEvent::AfterForwardOpaque,
                              CameraEvent::BeforeForwardAlpha, CameraEvent::AfterForwardAlpha,
                              CameraEvent::BeforeImageEffects})
        if (!camera->commandLists(event).empty())
            return ImageStepUse::AfterDraw;
    return glowArea(camera->pixelWidth(), camera->pixelHeight()).empty() ? ImageStepUse::PassThrough
                                                                         : ImageStepUse::AfterDraw;
}

void GlowComposite::onImageDrawn(RenderImage& image) {
    addGlow(image);
}

void GlowComposite::onImageRendered(RenderImage& source, RenderImage& destination) {
    Graphics::of(world()).blit(source, &destination);
    addGlow(destination);
}

void GlowComposite::addGlow(RenderImage& picture) {
    _compositeMat->setFloat("_Intensity", Intensity);
    // The glow is added over its area only; the rest of the picture stays as it is.
    const PixelRect area = glowArea(picture.width(), picture.height());
    if (area.empty())
        return;
    // The shader reads the glow images only; any other image can stand as the blit's source
    // (the picture itself would be copied first, as an image cannot be read and drawn at once).
    Graphics& g = Graphics::of(world());
    static const int blurredId = Shader::propertyToId("_GlowBlurredTex");
    auto blurred = g.globalTexture(blurredId);
    Texture* source = blurred && blurred.get() != &picture ? blurred.get() : &picture;
    g.blit(*source, &picture, _compositeMat.get(), -1, area);
}

} // namespace refit
