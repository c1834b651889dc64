// The physics backend on Bullet: collision objects in a discrete dynamics world.
//
// Filtering does the trigger rules: static colliders (no rigid body) only meet moving ones, so
// the many resting pieces of a model never form pairs among themselves; triggers have no contact
// response; rays carry a group of their own that every body accepts, and leave triggers out by
// their mask. Static objects sleep and only the bounding boxes of what moved are updated.

#include "platform/physics/PhysicsBackend.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <algorithm>
#include <map>
#include <unordered_map>

namespace refit {

namespace {

// Collision groups.
constexpr int MovingSolid = 1 << 0;
constexpr int StaticSolid = 1 << 1;
constexpr int MovingTrigger = 1 << 2;
constexpr int StaticTrigger = 1 << 3;
// Carried by ray casts alone. Both masks in build include this bit, so the ray's own mask decides
// which kinds of body it meets.
constexpr int RayGroup = 1 << 4;
constexpr int AllBodies = MovingSolid | StaticSolid | MovingTrigger | StaticTrigger;

btVector3 bt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
Vec3 vec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
// Bullet takes a quaternion as x, y, z, w, while Quat's constructor takes w first. The identity
// Quat(1, 0, 0, 0) therefore becomes btQuaternion(0, 0, 0, 1); pose() reorders the other way.
btTransform bt(const BodyPose& p) {
    return btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w),
                       bt(p.position));
}

// One triangle mesh's bounding-volume tree, shared by the bodies that use the mesh.
struct MeshShapes {
    // The array and the tree read the vertices and indices in place, so the data must live as long
    // as they do. Members are destroyed in reverse order: tree, then array, then data.
    std::shared_ptr<const TriangleMeshData> data;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> tree;
    // The number of bodies whose shape wraps this tree; releaseMesh erases the entry when it falls
    // to zero.
    int users = 0;
};

struct Body {
    // Declared before the object that points to it, so that when a Body is destroyed the object
    // goes first and the shape after it.
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object; // a btRigidBody for dynamic bodies
    // The key of this body's entry in meshes_, set only while the body counts as one of its users.
    // It stays null for boxes, spheres and dynamic hulls, which share no tree.
    const TriangleMeshData* mesh = nullptr;
    BodyMotion motion = BodyMotion::Static;
    bool trigger = false;
    int layer = 0;
};

// Bullet's default pools hold 4,096 contact manifolds and 4,096 pair algorithms (4.4 MB, taken
// whole at start); a specimen of about a hundred pieces touches a few hundred pairs at most.
// Pairs beyond a pool are allocated one by one, so the pools' size changes no result.
btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 512;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    return info;
}

class BulletBackend final : public PhysicsBackend {
public:
    BulletBackend()
        : configuration_(poolSizes()), dispatcher_(&configuration_),
          world_(&dispatcher_, &broadphase_, &solver_, &configuration_) {
        // Each step now refreshes the boxes of active objects only. Static objects sleep, so code
        // that moves one must call updateSingleAabb itself, as setPose does.
        world_.setForceUpdateAllAabbs(false);
        // Leaves the search for overlapping pairs to the collision pass of a step, instead of
        // repeating it each time a single box is added or moved.
        broadphase_.m_deferedcollide = true;
        world_.setGravity(btVector3(0, -9.81f, 0));
    }

    // bodies_ is destroyed before world_, and the world holds plain pointers to the objects. They
    // have to leave it here, or the world's own destructor would go through freed objects.
    ~BulletBackend() override {
        for (auto& [id, body] : bodies_)
            removeFromWorld(body);
    }

    // The id goes into the Bullet object as its user index, which is how contacts and ray hits
    // find their way back to bodies_. build works on the map's element in place; references into
    // an unordered_map survive a rehash.
    std::uint32_t addBody(const BodyDesc& desc, const BodyPose& pose) override {
        std::uint32_t id = nextId_++;
        Body& body = bodies_[id];
        build(id, body, desc, pose);
        return id;
    }

    void removeBody(std::uint32_t id) override {
        auto it = bodies_.find(id);
        if (it == bodies_.end())
            return;
        removeFromWorld(it->second);
        // The mesh key is carried over in an empty Body so that the shape is destroyed by the
        // erase first and the tree it wraps is released after it. An unknown id is ignored.
        Body none;
        none.mesh = it->second.mesh;
        bodies_.erase(it);
        releaseMesh(none);
    }

    void rebuildBody(std::uint32_t id, const BodyDesc& desc, const BodyPose& pose) override {
        auto it = bodies_.find(id);
        if (it == bodies_.end())
            return;
        removeFromWorld(it->second);
        // The extra user held here spares rebuilding the tree when the mesh stays the same. With
        // one user the count goes 1, 2 (held), 1 (old body released), 2 (build), 1 (hold
        // released). If the new shape does not use that mesh, build adds nothing and the last
        // release takes the count to 0 and erases the tree.
        const TriangleMeshData* oldMesh = it->second.mesh;
        // Keep the old tree alive while the new body may take it over.
        if (oldMesh)
            ++meshes_[oldMesh].users;
        releaseMesh(it->second);
        it->second = Body{};
        build(id, it->second, desc, pose);
        if (oldMesh) {
            Body none;
            none.mesh = oldMesh;
            releaseMesh(none);
        }
    }

    // Places the body at once, as a jump and not as a movement: a dynamic body loses its linear
    // and angular velocity and is woken. Kinematic and static bodies are plain collision objects,
    // so upcast returns null and only their transform changes.
    void setPose(std::uint32_t id, const BodyPose& pose) override {
        auto it = bodies_.find(id);
        if (it == bodies_.end())
            return;
        btCollisionObject& o = *it->second.object;
        o.setWorldTransform(bt(pose));
        if (auto* rb = btRigidBody::upcast(&o)) {
            rb->setInterpolationWorldTransform(o.getWorldTransform());
            rb->setLinearVelocity(btVector3(0, 0, 0));
            rb->setAngularVelocity(btVector3(0, 0, 0));
            rb->activate(true);
        }
        // Needed for sleeping static objects, whose boxes no step refreshes. It also lets a ray
        // cast before the next step find the body at its new place.
        world_.updateSingleAabb(&o);
    }

    // The layer is looked up when a ray tests the body, so no filter or shape has to be rebuilt.
    // It plays no part in which bodies collide.
    void setLayer(std::uint32_t id, int layer) override {
        if (auto it = bodies_.find(id); it != bodies_.end())
            it->second.layer = layer;
    }

    BodyPose pose(std::uint32_t id) const override {
        auto it = bodies_.find(id);
        if (it == bodies_.end())
            return {};
        // Read straight from the collision object; the bodies are built without a motion state, so
        // there is no second, interpolated pose to choose from.
        const btTransform& t = it->second.object->getWorldTransform();
        btQuaternion q = t.getRotation();
        return {vec(t.getOrigin()), Quat(q.w(), q.x(), q.y(), q.z())};
    }

    void setGravity(const Vec3& gravity) override { world_.setGravity(bt(gravity)); }

    // With 0 as the sub-step limit, Bullet advances once by the whole dt and carries no remainder
    // into the next call.
    void step(float dt) override {
        // One fixed step is one simulation step: the world's clock already runs fixed steps.
        world_.stepSimulation(dt, 0, dt);
    }

    // Goes through the contact manifolds the dispatcher kept from the last step and reduces them
    // to pairs of ids. Pairs of two static bodies do not come up, because the collision masks keep
    // them from meeting.
    void touchingPairs(std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) const override {
        int n = dispatcher_.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            const btPersistentManifold* m =
                const_cast<btCollisionDispatcher&>(dispatcher_).getManifoldByIndexInternal(i);
            const btCollisionObject* a = m->getBody0();
            const btCollisionObject* b = m->getBody1();
            std::uint32_t ia = static_cast<std::uint32_t>(a->getUserIndex());
            std::uint32_t ib = static_cast<std::uint32_t>(b->getUserIndex());
            auto ba = bodies_.find(ia);
            auto bb = bodies_.find(ib);
            if (ba == bodies_.end() || bb == bodies_.end())
                continue;
            if (!ba->second.trigger && !bb->second.trigger)
                continue;
            bool touching = false;
            // A manifold also keeps points of shapes that are merely close, with a positive
            // distance for the gap. A point at 0.01 does not count as touching; one at 0 or -0.01
            // does.
            for (int k = 0; k < m->getNumContacts() && !touching; ++k)
                touching = m->getContactPoint(k).getDistance() <= 0;
            // A manifold can keep a point that no longer holds: the broadphase drops pairs
            // lazily, and a point measured along its old normal still looks deep after a body
            // jumped right past the other. Such a pair is tested afresh.
            if (touching && !touchingNow(*a, *b))
                touching = false;
            if (touching)
                out.emplace_back(std::min(ia, ib), std::max(ia, ib));
        }
        // Puts the pairs in an order that does not depend on Bullet's manifold order, and brings
        // repeats side by side, since unique removes only neighbouring equals. Both act on the
        // whole vector, including anything the caller left in it.
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

    void rayCast(const Vec3& from, const Vec3& to, int layerMask, bool hitTriggers, bool all,
                 std::vector<BackendHit>& out) const override {
        RayHits hits(bt(from), bt(to), *this, layerMask, all);
        hits.m_collisionFilterGroup = RayGroup;
        // A body is met only if its group is in this mask. Without triggers the mask is 1 | 2 = 3,
        // so a moving trigger, group 4, gives 4 & 3 = 0 and is passed over; with triggers it is 15
        // and takes in all four groups.
        hits.m_collisionFilterMask =
            MovingSolid | StaticSolid | (hitTriggers ? MovingTrigger | StaticTrigger : 0);
        world_.rayTest(hits.from, hits.to, hits);
        std::vector<BackendHit> found;
        for (auto& [id, h] : hits.nearest)
            found.push_back(h);
        // Equal fractions are ordered by body id, so that the same scene gives the same order each
        // time.
        std::sort(found.begin(), found.end(), [](const BackendHit& x, const BackendHit& y) {
            return x.fraction < y.fraction || (x.fraction == y.fraction && x.body < y.body);
        });
        // Even a nearest-only cast can collect several bodies, as each closer hit is added beside
        // the earlier ones. If body 3 is hit at 0.6 and then body 7 at 0.4, both are in the list;
        // sorting puts 7 first and the cut leaves it alone.
        if (!all && found.size() > 1)
            found.resize(1);
        out.insert(out.end(), found.begin(), found.end());
    }

    Aabb bounds(std::uint32_t id) const override {
        auto it = bodies_.find(id);
        if (it == bodies_.end())
            return {};
        btVector3 lo, hi;
        const btCollisionObject& o = *it->second.object;
        // Computed from the shape and the current transform rather than taken from the broadphase,
        // so it holds right after setPose too. An unknown id gives a default Aabb.
        o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
        return Aabb::fromMinMax(vec(lo), vec(hi));
    }

private:
    // Whether the two shapes overlap where their objects are now.
    bool touchingNow(const btCollisionObject& a, const btCollisionObject& b) const {
        btVector3 aMin, aMax, bMin, bMax;
        a.getCollisionShape()->getAabb(a.getWorldTransform(), aMin, aMax);
        b.getCollisionShape()->getAabb(b.getWorldTransform(), bMin, bMax);
        // A cheap way out before the exact test: shapes whose world boxes are apart cannot
        // overlap.
        if (!TestAabbAgainstAabb2(aMin, aMax, bMin, bMax))
            return false;
        struct Overlap : btCollisionWorld::ContactResultCallback {
            bool found = false;
            btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int,
                                     int, const btCollisionObjectWrapper*, int, int) override {
                found = found || point.getDistance() <= 0;
                return 0;
            }
        } overlap;
        auto& world = const_cast<btCollisionWorld&>(static_cast<const btCollisionWorld&>(world_));
        // Runs the narrow phase for this one pair at the current transforms and reports fresh
        // points to the callback, without relying on the points stored in the old manifold.
        world.contactPairTest(const_cast<btCollisionObject*>(&a),
                              const_cast<btCollisionObject*>(&b), overlap);
        return overlap.found;
    }

    struct RayHits : btCollisionWorld::RayResultCallback {
        RayHits(const btVector3& f, const btVector3& t, const BulletBackend& b, int mask, bool a)
            : from(f), to(t), backend(b), layerMask(mask), all(a) {}

        // Bullet asks this before testing a body's shape. The base class compares groups and
        // masks; the layer test comes on top.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (!RayResultCallback::needsCollision(proxy))
                return false;
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            auto it = backend.bodies_.find(static_cast<std::uint32_t>(o->getUserIndex()));
            if (it == backend.bodies_.end())
                return false;
            int layer = it->second.layer;
            // The range check comes first because shifting by a negative count or by 32 and more
            // is undefined. With a mask of 5 (layers 0 and 2), layer 2 gives 5 >> 2 = 1 and is
            // accepted, while layer 1 gives 5 >> 1 = 2, whose lowest bit is 0, and is refused.
            return layer >= 0 && layer < 32 && ((layerMask >> layer) & 1);
        }

        // Called for each hit Bullet finds, which for a mesh can be several triangles of one body.
        // The value returned is the fraction beyond which Bullet may ignore further hits.
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
            const btCollisionObject* o = r.m_collisionObject;
            std::uint32_t id = static_cast<std::uint32_t>(o->getUserIndex());
            // Some shapes report the normal in the object's space; it is then turned by the
            // object's rotation alone, as a direction has no position.
            btVector3 normal = normalInWorld
                                   ? r.m_hitNormalLocal
                                   : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            BackendHit h;
            h.body = id;
            h.fraction = r.m_hitFraction;
            h.point = vec(from.lerp(to, r.m_hitFraction));
            h.normal = vec(normal.safeNormalize());
            // Keeps one hit per body, the closest, whatever order the triangles come in.
            auto it = nearest.find(id);
            if (it == nearest.end() || h.fraction < it->second.fraction)
                nearest[id] = h;
            m_collisionObject = o;
            // The closest fraction stays at its initial value here, so the ray keeps its full
            // length and bodies behind this one are still found. Below, a nearest-only cast
            // shortens the ray to the hit instead.
            if (all)
                return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            return r.m_hitFraction;
        }

        btVector3 from, to;
        const BulletBackend& backend;
        int layerMask;
        bool all;
        std::map<std::uint32_t, BackendHit> nearest;
    };

    // Fills in a fresh Body and puts its object into the world. The caller must have removed any
    // earlier object and released its mesh, since the fields are simply overwritten.
    void build(std::uint32_t id, Body& body, const BodyDesc& desc, const BodyPose& pose) {
        body.motion = desc.motion;
        body.trigger = desc.trigger;
        body.layer = desc.layer;
        switch (desc.shape) {
        case BodyShape::Box:
            body.shape = std::make_unique<btBoxShape>(bt(desc.halfExtents));
            break;
        case BodyShape::Sphere:
            body.shape = std::make_unique<btSphereShape>(desc.radius);
            break;
        case BodyShape::Mesh:
            if (desc.motion == BodyMotion::Dynamic) {
                // Moving triangle meshes do not collide in Bullet: a dynamic body gets the hull.
                auto hull = std::make_unique<btConvexHullShape>();
                // Passing false puts off the box calculation for each point; recalcLocalAabb then
                // does it once for the complete hull.
                for (const Vec3& p : desc.mesh->positions)
                    hull->addPoint(bt(p), false);
                hull->recalcLocalAabb();
                hull->setLocalScaling(bt(glm::abs(desc.meshScale)));
                body.shape = std::move(hull);
            } else {
                body.mesh = desc.mesh.get();
                // Looked up by the address of the mesh data. The entry holds the data through a
                // shared pointer, so the address cannot pass to another mesh while the entry
                // exists.
                MeshShapes& shapes = meshes_[body.mesh];
                if (!shapes.tree) {
                    shapes.data = desc.mesh;
                    // Describes the vectors to Bullet without copying them: 36 indices make 12
                    // triangles, each 3 indices further on. The mesh needs at least one position,
                    // as the address of the first is taken.
                    shapes.array = std::make_unique<btTriangleIndexVertexArray>(
                        static_cast<int>(desc.mesh->indices.size() / 3),
                        reinterpret_cast<int*>(
                            const_cast<std::uint32_t*>(desc.mesh->indices.data())),
                        static_cast<int>(3 * sizeof(std::uint32_t)),
                        static_cast<int>(desc.mesh->positions.size()),
                        const_cast<btScalar*>(&desc.mesh->positions[0].x),
                        static_cast<int>(sizeof(Vec3)));
                    shapes.tree =
                        std::make_unique<btBvhTriangleMeshShape>(shapes.array.get(), true);
                }
                ++shapes.users;
                // The tree is unscaled; each body wraps it in a light shape with its own scale, so
                // bodies of different sizes share one tree.
                body.shape = std::make_unique<btScaledBvhTriangleMeshShape>(shapes.tree.get(),
                                                                            bt(desc.meshScale));
            }
            break;
        }

        // Two bodies pair up only if each one's group is in the other's mask. Static bodies have
        // mask 1 | 4 | 16 = 21, so two static solids give 2 & 21 = 0 and never pair. A moving
        // trigger and a static solid do: 4 & 21 and 2 & 31 are both non-zero.
        int group = 0, mask = 0;
        bool moving = desc.motion != BodyMotion::Static;
        if (moving) {
            group = desc.trigger ? MovingTrigger : MovingSolid;
            mask = AllBodies | RayGroup;
        } else {
            group = desc.trigger ? StaticTrigger : StaticSolid;
            mask = MovingSolid | MovingTrigger | RayGroup;
        }

        if (desc.motion == BodyMotion::Dynamic) {
            btVector3 inertia(0, 0, 0);
            // The mass must be above zero here: Bullet treats a rigid body of mass 0 as static,
            // and the simulation would not move it.
            body.shape->calculateLocalInertia(desc.mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(desc.mass, nullptr, body.shape.get(),
                                                          inertia);
            info.m_startWorldTransform = bt(pose);
            auto rb = std::make_unique<btRigidBody>(info);
            rb->setUserIndex(static_cast<int>(id));
            world_.addRigidBody(rb.get(), group, mask);
            // After adding: the world gives every body its own gravity on the way in.
            rb->setGravity(desc.gravity ? world_.getGravity() : btVector3(0, 0, 0));
            // Without the flag, a later setGravity on the world would give this body the world's
            // gravity again.
            if (!desc.gravity)
                rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body.object = std::move(rb);
        } else {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(body.shape.get());
            o->setWorldTransform(bt(pose));
            int flags = o->getCollisionFlags();
            if (desc.motion == BodyMotion::Kinematic) {
                flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
                // Bullet skips a pair in which neither object is active. Static objects sleep, so
                // a kinematic body has to stay awake for its contacts with them to be found.
                o->setActivationState(DISABLE_DEACTIVATION);
            } else {
                flags |= btCollisionObject::CF_STATIC_OBJECT;
                o->setActivationState(ISLAND_SLEEPING);
            }
            if (desc.trigger)
                flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            o->setCollisionFlags(flags);
            o->setUserIndex(static_cast<int>(id));
            world_.addCollisionObject(o.get(), group, mask);
            body.object = std::move(o);
        }
        // The dynamic branch above sets no trigger flag, so a dynamic trigger gets its flag here;
        // otherwise it would push what it touches.
        if (desc.trigger && body.object)
            body.object->setCollisionFlags(body.object->getCollisionFlags() |
                                           btCollisionObject::CF_NO_CONTACT_RESPONSE);
        world_.updateSingleAabb(body.object.get());
    }

    // Only takes the object out of the world; the Body still owns it. This has to come before the
    // object is freed or replaced.
    void removeFromWorld(Body& body) {
        if (!body.object)
            return;
        if (auto* rb = btRigidBody::upcast(body.object.get()))
            world_.removeRigidBody(rb);
        else
            world_.removeCollisionObject(body.object.get());
    }

    // Gives up the body's share in its tree and clears the key, so a second call does nothing. Any
    // shape that wraps the tree must no longer be in use when the last share goes.
    void releaseMesh(Body& body) {
        if (!body.mesh)
            return;
        auto it = meshes_.find(body.mesh);
        body.mesh = nullptr;
        if (it != meshes_.end() && --it->second.users <= 0)
            meshes_.erase(it);
    }

    // The order of these members matters: world_ refers to the four before it, so it is
    // constructed after them and destroyed before them.
    btDefaultCollisionConfiguration configuration_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    mutable btDiscreteDynamicsWorld world_;
    std::unordered_map<std::uint32_t, Body> bodies_;
    std::unordered_map<const TriangleMeshData*, MeshShapes> meshes_;
    // Starts at 1, as 0 is not a valid id, and ids are not handed out again after a removal.
    std::uint32_t nextId_ = 1;
};

} // namespace

std::unique_ptr<PhysicsBackend> makeBulletBackend() {
    return std::make_unique<BulletBackend>();
}

} // namespace refit
