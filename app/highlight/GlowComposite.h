#pragma once
// On the main camera: the image step that lays the glow images ("_GlowPrePassTex",
// "_GlowBlurredTex") over the camera's picture, scaled by Intensity. The glow is added onto the
// finished picture where it lies, so the camera draws straight into its target; while nothing
// glows the step is skipped.

#include "platform/render/Material.h"
#include "platform/render/PixelRect.h"
#include "platform/scene/Component.h"

#include <memory>

namespace refit {

class GlowComposite : public Component {
    REFIT_TYPE(GlowComposite, Component)

public:
    float Intensity = 2; // 0 to 10 in the editor

    void onEnabled() override;
    ImageStepUse imageStepUse() override;
    void onImageDrawn(RenderImage& image) override;
    void onImageRendered(RenderImage& source, RenderImage& destination) override;
    const std::shared_ptr<Material>& compositeMaterial() const { return _compositeMat; }

private:
    // Where the glow shows in an image of width × height ("_GlowRect"; none: everywhere).
    PixelRect glowArea(int width, int height) const;
    void addGlow(RenderImage& picture);

    std::shared_ptr<Material> _compositeMat;
};

} // namespace refit
