#include "platform/Platform.h"

#include "platform/ar/Tracking.h"
#include "platform/scene/SettingsAsset.h"
#include "platform/physics/Collider.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Component.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Image.h"

namespace refit {

void registerPlatform(TypeRegistry& registry) {
    registry.add<SceneObject>();
    registry.add<Component>();
    registry.add<SettingsAsset>();
    registry.add<Renderer>();
    registry.add<MeshFilter>();
    registry.add<MeshRenderer>();
    registry.add<LineRenderer>();
    registry.add<Collider>();
    registry.add<BoxCollider>();
    registry.add<SphereCollider>();
    registry.add<Canvas>();
    registry.add<Graphic>();
    registry.add<Image>();
    registry.add<Selectable>();
    registry.add<Button>();
    registry.add<Slider>();
    registry.add<Toggle>();
    registry.add<Text>();
    registry.add<RawImage>();
    registry.enumeration<TextAlignment>({{"UpperLeft", 0},
                                         {"UpperCenter", 1},
                                         {"UpperRight", 2},
                                         {"MiddleLeft", 3},
                                         {"MiddleCenter", 4},
                                         {"MiddleRight", 5},
                                         {"LowerLeft", 6},
                                         {"LowerCenter", 7},
                                         {"LowerRight", 8}});
    registry.add<TrackedTarget>();
    registry.add<TargetEventHandler>();
}

} // namespace refit
