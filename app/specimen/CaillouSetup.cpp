/*
 * Applies a piece's record to its scene object: the label goes on both text references, and the
 * box collider is sized from the renderer's bounds. The bounds are in world units and the
 * collider's size is in the object's own, so each axis is divided by the world scale. The mesh,
 * renderer and labels are expected to be assigned beforehand.
 */
#include "specimen/CaillouSetup.h"

#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/SceneObject.h"

#include <fmt/format.h>

#include <cmath>

namespace refit {

void CaillouSetup::bind(TypeBuilder<CaillouSetup>& t) {
    t.field("meshFilterReference", &CaillouSetup::meshFilterReference)
        .field("meshRendererReference", &CaillouSetup::meshRendererReference)
        .field("labelTextFrontReference", &CaillouSetup::labelTextFrontReference)
        .field("labelTextBackReference", &CaillouSetup::labelTextBackReference)
        .op("Setup", &CaillouSetup::Setup);
}

void CaillouSetup::Setup(std::shared_ptr<CaillouSettings> caillouSettings) {
    // Checked before anything is written, so an empty record leaves the labels and the collider as
    // they were.
    if (!caillouSettings)
        throwNullReference("CaillouSetup: the record");
    labelTextFrontReference->text = caillouSettings->labelText;
    labelTextBackReference->text = caillouSettings->labelText;

    BoxCollider* box = getComponent<BoxCollider>();
    // An existing collider is reused, so running Setup again resizes it instead of adding a second
    // one.
    if (!box)
        box = &sceneObject().addComponent<BoxCollider>();
    const Vec3 extents = meshRendererReference->worldBounds().extents;
    logInfo("{} Rend size", toText(extents));

    box->center = Vec3(0);
    const Vec3 scale = sceneObject().lossyScale();
    Vec3 size(0);
    static constexpr const char* Axes[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i) {
        // An extent of 3 at world scale 2 gives 1.5. At scale 0 the division gives infinity, or
        // NaN when the extent is 0 too, and the check below catches both.
        size[i] = extents[i] / scale[i];
        if (!std::isfinite(size[i])) {
            // A flattened object: any size is zero in the world; keep the collider finite.
            logWarning("CaillouSetup on \"{}\": world scale 0 on the {} axis, collider "
                       "size 0 there",
                       sceneObject().name(), Axes[i]);
            size[i] = 0;
        }
    }
    box->size = size;
    logInfo("{} Box size", toText(box->size));
}

} // namespace refit
