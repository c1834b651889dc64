#pragma once
// A light. The renderer lights the lit shaders with the first active
// directional light (its object's forward is the direction the light travels),
// and with a default one above and behind the viewer when the scenes have none.

#include "platform/math/Types.h"
#include "platform/scene/Component.h"

namespace refit {

enum class LightType { Directional };

class Light : public Component {
    REFIT_TYPE(Light, Component)

public:
    LightType type = LightType::Directional;
    Rgba color{1, 1, 1, 1};
    float intensity = 1;
};

} // namespace refit
