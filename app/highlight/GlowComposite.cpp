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
    // The camera's own command lists may publish the glow's area while it draws: only an area
    // set before the camera starts is known to be final.
    for (CameraEvent event : {CameraEvent::BeforeForwardOpaque, CameraEvent::AfterForwardOpaque,
                              CameraEvent::BeforeForwardAlpha, CameraEvent::AfterForwardAlpha,
                              CameraEvent::BeforeImageEffects})
        if (!camera->commandLists(event).empty())
            return ImageStepUse::Transform;
    return glowArea(camera->pixelWidth(), camera->pixelHeight()).empty() ? ImageStepUse::PassThrough
                                                                         : ImageStepUse::Transform;
}

void GlowComposite::onImageRendered(RenderImage& source, RenderImage& destination) {
    _compositeMat->setFloat("_Intensity", Intensity);
    Graphics& g = Graphics::of(world());
    const int width = destination.width(), height = destination.height();
    const PixelRect area = glowArea(width, height);
    // Where the glow images hold no glow the picture passes unchanged: a plain copy, and the
    // composite over the glow's area only.
    if (area != PixelRect{0, 0, width, height})
        g.blit(source, &destination);
    if (!area.empty())
        g.blit(source, &destination, _compositeMat.get(), -1, area);
}

} // namespace refit
