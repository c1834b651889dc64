/*
 * Registers a light's three fields and the names of its type values for reflection.
 */
#include "platform/render/Light.h"

namespace refit {

void Light::bind(TypeBuilder<Light>& t) {
    t.enumeration<LightType>({{"Directional", LightType::Directional}})
        .field("type", &Light::type)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity);
}

} // namespace refit
