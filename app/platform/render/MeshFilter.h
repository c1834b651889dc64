#pragma once
// The mesh of an object, drawn by the object's MeshRenderer.

#include "platform/render/Mesh.h"
#include "platform/scene/Component.h"

#include <memory>

namespace refit {

class MeshFilter : public Component {
    REFIT_TYPE(MeshFilter, Component)

public:
    std::shared_ptr<Mesh> mesh;
};

} // namespace refit
