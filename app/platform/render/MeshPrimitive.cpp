/*
 * Picks a shared mesh by shape and hands it to the object's MeshFilter on creation; changing the
 * shape later does not replace the mesh.
 */
#include "platform/render/MeshPrimitive.h"

#include "platform/render/Primitives.h"
#include "platform/render/MeshFilter.h"

namespace refit {

void MeshPrimitive::bind(TypeBuilder<MeshPrimitive>& t) {
    t.enumeration<PrimitiveShape>({{"Cube", PrimitiveShape::Cube},
                                   {"Sphere", PrimitiveShape::Sphere},
                                   {"Quad", PrimitiveShape::Quad}})
        .field("shape", &MeshPrimitive::shape)
        .requiresComponent<MeshFilter>();
}

void MeshPrimitive::onCreate() {
    // Built once, on the first call. The order must match PrimitiveShape, whose value is the
    // index; a value past the end leaves the filter untouched.
    static const std::shared_ptr<Mesh> meshes[] = {primitives::cube(), primitives::sphere(),
                                                   primitives::quad()};
    auto index = static_cast<std::size_t>(shape);
    auto* filter = getComponent<MeshFilter>();
    if (filter && index < std::size(meshes))
        filter->mesh = meshes[index];
}

} // namespace refit
