/*
 * Writes the "_Outline" width to the material at index 1 of a renderer, after checking that the
 * slot exists and is filled, so a failed call sets no width.
 */
#include "highlight/detail/OutlineMaterial.h"

#include "platform/core/Errors.h"
#include "platform/render/Renderer.h"

namespace refit::detail {

void setOutlineWidth(Renderer& renderer, float width) {
    const auto& material =
        at(renderer.materials(), 1, "materials of " + renderer.sceneObject().name());
    if (!material)
        throwNullReference("material 1 of " + renderer.sceneObject().name());
    material->setFloat("_Outline", width);
}

} // namespace refit::detail
