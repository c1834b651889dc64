#pragma once
// The interface between the physics system and the library that does the geometry: plain data
// in, plain data out, no scene objects. The Bullet backend (bullet/) implements it.

#include "platform/math/Types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace refit {

enum class BodyShape { Box, Sphere, Mesh };
enum class BodyMotion { Static, Kinematic, Dynamic };

// Triangles in the body's own space, unscaled; shared between the bodies that use one mesh.
struct TriangleMeshData {
    std::vector<Vec3> positions;
    std::vector<std::uint32_t> indices;
};

struct BodyDesc {
    BodyShape shape = BodyShape::Box;
    Vec3 halfExtents{0.5f}; // Box, scale included
    float radius = 0.5f;    // Sphere, scale included
    std::shared_ptr<const TriangleMeshData> mesh;
    Vec3 meshScale{1}; // Mesh
    BodyMotion motion = BodyMotion::Static;
    bool trigger = false;
    float mass = 1;
    bool gravity = true;
    int layer = 0;
};

struct BodyPose {
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
};

struct BackendHit {
    std::uint32_t body = 0;
    Vec3 point{0};
    Vec3 normal{0, 1, 0};
    float fraction = 0; // along from..to
};

class PhysicsBackend {
public:
    virtual ~PhysicsBackend() = default;
    // Every value is finite and every size positive: the physics system checks before calling.
    // Ids are never 0.
    virtual std::uint32_t addBody(const BodyDesc& desc, const BodyPose& pose) = 0;
    virtual void removeBody(std::uint32_t body) = 0;
    // Gives a body a new shape or kind, keeping its id.
    virtual void rebuildBody(std::uint32_t body, const BodyDesc& desc, const BodyPose& pose) = 0;
    virtual void setPose(std::uint32_t body, const BodyPose& pose) = 0;
    virtual void setLayer(std::uint32_t body, int layer) = 0;
    virtual BodyPose pose(std::uint32_t body) const = 0;
    virtual void setGravity(const Vec3& gravity) = 0;
    // Runs one step of dt seconds and collects the pairs that touch after it.
    virtual void step(float dt) = 0;
    // The pairs of bodies touching after the last step of which at least one is a trigger and
    // at least one is not static; each pair once, smaller id first.
    virtual void touchingPairs(std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) const = 0;
    // Hits along the segment from..to, nearest first (all, or only the nearest).
    virtual void rayCast(const Vec3& from, const Vec3& to, int layerMask, bool hitTriggers,
                         bool all, std::vector<BackendHit>& out) const = 0;
    // The world-space box around a body.
    virtual Aabb bounds(std::uint32_t body) const = 0;
};

// The Bullet backend.
std::unique_ptr<PhysicsBackend> makeBulletBackend();

} // namespace refit
