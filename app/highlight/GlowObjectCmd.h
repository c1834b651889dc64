#pragma once
// An object that can glow (the command-list variant): fades its glow colour like GlowObject and
// registers with the glow controller, which draws its renderers in that colour every frame. It
// writes no material.

#include "platform/math/Types.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Component.h"

#include <vector>

namespace refit {

class GlowObjectCmd : public Component {
    REFIT_TYPE(GlowObjectCmd, Component)

public:
    Rgba GlowColor{0, 0, 0, 0};
    float LerpFactor = 10;

    void StartGlow();
    void StopGlow();
    Rgba CurrentColor() const { return _currentColor; }
    const std::vector<Ref<Renderer>>& Renderers() const { return renderers_; }

    void onFirstFrame() override;
    void onFrame() override;

private:
    std::vector<Ref<Renderer>> renderers_;
    Rgba _currentColor{0, 0, 0, 0};
    Rgba _targetColor{0, 0, 0, 0};
};

} // namespace refit
