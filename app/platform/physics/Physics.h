#pragma once
// The physics system of a world: gives the enabled colliders of active objects their bodies in
// the physics backend, keeps those in step with the scene, runs the simulation in the fixed step,
// reports trigger volumes entering and leaving, and answers ray casts.
//
// In each fixed step, in this order: bodies follow their colliders' fields and their objects'
// placement, layer and scale (only what changed is passed on); the backend steps; dynamic bodies
// write their placement back; then the trigger notifications of the step go out. Each pair that
// began touching (onVolumeEntered) or stopped touching (onVolumeExited) is reported to the
// enabled components of both objects, pairs in a stable order (by the order in which their
// colliders were enabled), the earlier-enabled collider's object first; exits before entries.
// A collider that is disabled or destroyed takes its pairs with it without exits (as engines
// commonly do): a handler that hides a model and switches its colliders off must not have the
// model's pieces shown again by exits. Enabled again, it enters what it touches anew.
//
// A collider that cannot have a body (no mesh for a mesh collider, a size or radius that is not
// positive and finite, a world scale of zero on an axis) is left out with one line in the log
// each time it becomes unusable, and the frame goes on; it comes back once it is usable again.

#include "platform/math/Types.h"
#include "platform/physics/RaycastHit.h"
#include "platform/render/Camera.h"
#include "platform/scene/World.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace refit {

class Collider;
class PhysicsBackend;

class Physics : public WorldSystem {
public:
    explicit Physics(World& world);
    ~Physics() override;
    static Physics& of(World& world) { return world.system<Physics>(); }

    Vec3 gravity{0, -9.81f, 0};

    // ---- Ray casts. Layer masks: bit n takes in layer n (-1: every layer). Triggers are hit
    // only with hitTriggers. Bodies are brought up to date with the scene first.
    // The first collider hit along the ray within maxDistance; nothing when none.
    std::optional<RaycastHit> raycast(const Ray& ray,
                                      float maxDistance = std::numeric_limits<float>::infinity(),
                                      int layerMask = -1, bool hitTriggers = false);
    // Every collider hit along the ray within maxDistance, nearest first.
    std::vector<RaycastHit> raycastAll(const Ray& ray,
                                       float maxDistance = std::numeric_limits<float>::infinity(),
                                       int layerMask = -1, bool hitTriggers = false);
    // The ray from a screen point (pixels, origin at the top left, y down: the input system's
    // convention) through camera (nullptr: Camera::main), cast up to the camera's far plane;
    // nothing when there is no camera.
    std::optional<RaycastHit> raycastFromScreen(Vec2 screenPoint, int layerMask = -1,
                                                const Camera* camera = nullptr);
    // The ray that raycastFromScreen casts; nothing when there is no camera.
    static std::optional<Ray> screenRay(World& world, Vec2 screenPoint,
                                        const Camera* camera = nullptr);

    // The colliders currently touching the collider's trigger volume (or the triggers it is in),
    // as of the last fixed step, in the stable order.
    std::vector<Collider*> touching(const Collider& collider) const;

    // The world-space box of a collider's body; an empty box at its object when it has none.
    Aabb bodyBounds(const Collider& collider) const;

    // Brings every body up to date with the scene now (the fixed step and ray casts do it).
    void syncBodies();

    // Called by the physics module's colliders.
    void addCollider(Collider& collider);
    void removeCollider(Collider& collider);

    // A hook that runs when a world makes its physics system: the gesture module makes its
    // pointer-drag dispatch that way.
    using CreatedHook = void (*)(World&);
    static void setCreatedHook(CreatedHook hook);

    void fixedStep() override;
    void shutdown() override;

private:
    struct Entry;
    struct PairKey {
        std::uint32_t a, b; // body ids, a < b
        bool operator==(const PairKey&) const = default;
    };
    struct PairHash {
        std::size_t operator()(const PairKey& k) const {
            return (static_cast<std::size_t>(k.a) << 32) ^ k.b;
        }
    };
    struct Touch {
        Ref<Collider> first, second; // first: the earlier enabled
        std::uint64_t firstOrder = 0, secondOrder = 0;
    };

    void syncEntry(Entry& entry);
    void dropBody(Entry& entry);
    void deliver(const std::vector<Touch>& entered, const std::vector<Touch>& exited);
    std::optional<RaycastHit> hitFor(std::uint32_t body, const Vec3& point, const Vec3& normal,
                                     float distance) const;

    World& world_;
    std::unique_ptr<PhysicsBackend> backend_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::unordered_map<std::uint32_t, Entry*> byBody_;
    std::unordered_map<PairKey, Touch, PairHash> touching_;
    std::uint64_t nextRegistration_ = 1;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> scratchPairs_;
};

} // namespace refit
