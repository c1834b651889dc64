#pragma once
// Makes the camera on its object render a depth texture ("_CameraDepthTexture") beside its
// picture, for the shaders that read scene depth.

#include "platform/scene/Component.h"

namespace refit {

class CameraDepthEnabler : public Component {
    REFIT_TYPE(CameraDepthEnabler, Component)

public:
    void onFirstFrame() override;
};

} // namespace refit
