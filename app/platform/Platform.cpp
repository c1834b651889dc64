/*
 * Adds the built-in types to the registry one by one, from scene objects and settings through
 * rendering, physics and UI to tracked targets. Other code then reaches a type's fields through
 * the registry instead of the C++ class: the animator, for example, looks up a component by the
 * name in a curve and sets its fields that way.
 */
#include "platform/Platform.h"

#include "platform/ar/Tracking.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/SettingsAsset.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Component.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Button.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/Image.h"

namespace refit {

void registerPlatform(TypeRegistry& registry) {
    // The animator asks the registry for this type whenever a curve targets the scene object's own
    // fields, so it has to be registered before such a curve plays.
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
    registry.add<MeshCollider>();
    registry.add<Rigidbody>();
    registry.add<Canvas>();
    registry.add<Graphic>();
    registry.add<Image>();
    registry.add<Selectable>();
    registry.add<Button>();
    registry.add<Slider>();
    registry.add<Toggle>();
    registry.add<Text>();
    registry.add<RawImage>();
    registry.add<TrackedTarget>();
    registry.add<TargetEventHandler>();
}

} // namespace refit
