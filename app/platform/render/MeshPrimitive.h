#pragma once
// Gives its object's MeshFilter a mesh made in code (a cube, sphere or quad,
// shared by every object of the same shape) when it is created: how scene files
// place simple shapes.

#include "platform/scene/Component.h"

namespace refit {

enum class PrimitiveShape { Cube, Sphere, Quad };

class MeshPrimitive : public Component {
    REFIT_TYPE(MeshPrimitive, Component)

public:
    PrimitiveShape shape = PrimitiveShape::Cube;
    void onCreate() override;
};

} // namespace refit
