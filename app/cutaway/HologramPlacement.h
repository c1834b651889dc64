#pragma once
// The model shown as a hologram on the floor: a see-through preview that keeps turning to face
// the visitor until it is attached to an anchor, then opaque, slid over the floor with one
// finger. Two indicators show that a one-finger move or a two-finger gesture is under way.

#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Component.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace refit {

class GroundPlaneUI;
struct RaycastHit;

class HologramPlacement : public Component {
    REFIT_TYPE(HologramPlacement, Component)

public:
    Ref<SceneObject> m_TranslationIndicator;
    Ref<SceneObject> m_RotationIndicator;
    Ref<SceneObject> Floor;
    float ProductSize = 0.65f;
    std::vector<std::shared_ptr<Material>> opaqueMaterials;
    std::vector<std::shared_ptr<Material>> transparentMaterials;
    Ref<MeshRenderer> meshRenderer;

    bool IsPlaced() const { return isPlaced_; }

    void onFirstFrame() override;
    void onFrame() override;

    // With an anchor: placed, parented to it (keeping the world placement), then at its origin
    // and turned toward the AR camera. With none: the preview again, detached from the parent.
    void SetProductAnchor(Ref<SceneObject> anchor);
    // World position (0, 0, 0), local rotation angles (0, 0, 0), the start scale; placement and
    // parent unchanged.
    void Reset();

private:
    static constexpr const char* EmulatorGroundPlane = "Emulator Ground Plane";
    void EnablePreviewModeTransparency(bool previewEnabled);

    bool isPlaced_ = false;
    Ref<GroundPlaneUI> groundPlaneUI_;
    Ref<Camera> mainCamera_;
    Ray cameraToPlaneRay_;
    std::optional<Vec3> cameraToPlaneHit_;
    float m_PlacementAugmentationScale = 0;
    Vec3 ProductScaleVector{1};
};

} // namespace refit
