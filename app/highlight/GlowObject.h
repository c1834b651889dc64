#pragma once
// An object that can glow (the camera variant): fades its glow colour towards the target that
// StartGlow or StopGlow set and writes it into "_GlowColor" of its renderers' own materials; the
// glow camera draws it in that colour.

#include "platform/math/Types.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Component.h"

#include <memory>
#include <vector>

namespace refit {

class GlowObject : public Component {
    REFIT_TYPE(GlowObject, Component)

public:
    Rgba GlowColor{0, 0, 0, 0};
    float LerpFactor = 10;

    // Fades towards GlowColor, or towards opaque black, from the colour shown now.
    void StartGlow();
    void StopGlow();
    Rgba CurrentColor() const { return _currentColor; }
    const std::vector<Ref<Renderer>>& Renderers() const { return renderers_; }

    void onFirstFrame() override;
    void onFrame() override;

private:
    std::vector<Ref<Renderer>> renderers_;
    std::vector<std::shared_ptr<Material>> _materials;
    Rgba _currentColor{0, 0, 0, 0};
    Rgba _targetColor{0, 0, 0, 0};
};

} // namespace refit
