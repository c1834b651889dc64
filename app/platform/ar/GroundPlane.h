#pragma once
// The ground plane of a world and its hit tests. In the desktop emulation the floor is the
// emulation's own plane, an object named "Emulator Ground Plane" with a collider, made at the
// first tracked target (where the synthetic view's floor lies) as soon as a scene places content
// on the floor (has a ContentPositioning). On a camera feed the floor is given by a printed floor
// target lying flat on it (targetName "floor-card"), while it is found.

#include "platform/math/Types.h"
#include "platform/scene/World.h"

#include <optional>

namespace refit {

class SceneObject;

class GroundPlane : public WorldSystem {
public:
    static constexpr const char* EmulatorPlaneName = "Emulator Ground Plane";
    static constexpr const char* FloorTargetName = "floor-card";

    explicit GroundPlane(World& world) : world_(world) {}
    static GroundPlane& of(World& world) { return world.system<GroundPlane>(); }

    // Where the ray from the main camera through a screen point (pixels, top left, y down)
    // meets the floor; nothing without a camera, without a floor, or when the ray points away.
    std::optional<Vec3> hitTest(Vec2 screenPoint);
    // The floor as a point and an upward normal; nothing when there is none now.
    bool floorPlane(Vec3& point, Vec3& normal);
    // The emulation's plane object, made on demand in the emulation (content positioning and
    // placement ask for it when they start); nullptr on a device.
    SceneObject* emulatorPlane();

private:
    World& world_;
    Ref<SceneObject> plane_;
};

} // namespace refit
