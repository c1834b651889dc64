/*
 * Copies the shape, centre and size of the parent's collider onto its own object each frame, by
 * choosing a unit mesh and scaling it. Since it is read afresh every frame, a resized or replaced
 * collider shows without any notification.
 */
#include "cutaway/CutVolumeShape.h"

#include "platform/physics/BoxCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Primitives.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/SceneObject.h"

#include <cmath>

namespace refit {

namespace {
bool usable(float v) {
    return std::isfinite(v) && v > 0;
}
} // namespace

void CutVolumeShape::bind(TypeBuilder<CutVolumeShape>& t) {
    t.requiresComponent<MeshFilter>();
}

void CutVolumeShape::onFrame() {
    // Built once and shared by every instance. The sphere has radius 0.5, so its diameter is 1,
    // like the cube's edge, and the scale equals the full size.
    static const std::shared_ptr<Mesh> sphereMesh = primitives::sphere(0.5f, 32, 20);
    static const std::shared_ptr<Mesh> cubeMesh = primitives::cube(1);
    SceneObject* parent = sceneObject().parent();
    if (!parent)
        return;
    auto* filter = getComponent<MeshFilter>();
    // Stays zero when the size is unusable, which collapses the picture to nothing.
    Vec3 scale(0);
    Vec3 centre(0);
    std::shared_ptr<Mesh> mesh;
    for (Collider* c : parent->getComponents<Collider>()) {
        if (!c->enabled())
            continue;
        if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
            mesh = sphereMesh;
            centre = sphere->center;
            // A radius of 0.3 gives scale 0.6 on the mesh of diameter 1.
            if (usable(sphere->radius))
                scale = Vec3(2 * sphere->radius);
            break;
        }
        if (auto* box = dynamic_cast<BoxCollider*>(c)) {
            mesh = cubeMesh;
            centre = box->center;
            if (usable(box->size.x) && usable(box->size.y) && usable(box->size.z))
                scale = box->size;
            break;
        }
    }
    // Without an enabled sphere or box the last picture stays.
    if (!mesh)
        return;
    if (filter && filter->mesh != mesh)
        filter->mesh = mesh;
    sceneObject().setLocalPosition(centre);
    sceneObject().setLocalRotation(Quat(1, 0, 0, 0));
    sceneObject().setLocalScale(scale);
}

} // namespace refit
