#pragma once
// On the main camera: the image step that lays the glow images ("_GlowPrePassTex",
// "_GlowBlurredTex") over the camera's picture, scaled by Intensity.

#include "platform/render/Material.h"
#include "platform/scene/Component.h"

#include <memory>

namespace refit {

class GlowComposite : public Component {
    REFIT_TYPE(GlowComposite, Component)

public:
    float Intensity = 2; // 0 to 10 in the editor

    void onEnabled() override;
    void onImageRendered(RenderImage& source, RenderImage& destination) override;
    const std::shared_ptr<Material>& compositeMaterial() const { return _compositeMat; }

private:
    std::shared_ptr<Material> _compositeMat;
};

} // namespace refit
