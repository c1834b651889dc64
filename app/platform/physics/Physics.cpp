/*
 * Keeps a backend body for each usable collider and turns the backend's touching pairs into enter
 * and exit hooks. Enabling a collider only adds an Entry; syncBodies makes or updates the body, at
 * the start of a fixed step or ray cast. The step then moves the objects of dynamic bodies,
 * compares the new pairs with touching_ and delivers the differences. entries_ owns the records,
 * byBody_ leads from a backend id to its record and Collider::body_ repeats the id, so all three
 * must change together.
 */
#include "platform/physics/Physics.h"

#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsBackend.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Graphics.h"
#include "platform/render/Mesh.h"
#include "platform/scene/SceneObject.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

namespace refit {

namespace {

// One hook for the whole process: each Physics made after it is set calls it, once its backend
// exists.
Physics::CreatedHook createdHook = nullptr;

// Rays longer than this are cut: the backend needs a finite segment.
constexpr float LongestRay = 1e5f;

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool finite(const Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

std::string text(const Vec3& v) {
    return fmt::format("({:.1f}, {:.1f}, {:.1f})", v.x, v.y, v.z);
}

} // namespace

enum class ShapeKind { Box, Sphere, Mesh, None };

// What a collider's body is made from, compared each step to find the colliders that changed.
struct ColliderState {
    // A field that the collider's kind does not use keeps its default on both sides and so
    // compares equal.
    Vec3 center{0};
    Vec3 size{0};
    float radius = 0;
    // Used only for comparison, never followed, so it does not keep the mesh alive.
    const Mesh* mesh = nullptr;
    std::uint64_t meshVersion = 0;
    bool trigger = false;
    bool operator==(const ColliderState& o) const {
        // NaN never equals itself: a collider with one keeps being looked at, and reported.
        return center == o.center && size == o.size && radius == o.radius && mesh == o.mesh &&
               meshVersion == o.meshVersion && trigger == o.trigger;
    }
};

// The record of one registered collider: what the last sync saw in the scene (state, placed,
// layer, rigidbody values) and what the backend was last given (desc, pose). The first group
// decides whether to look closer, the second what to send.
struct Physics::Entry {
    Ref<Collider> collider;
    ShapeKind kind = ShapeKind::None;
    bool synced = false;
    ColliderState state;
    Ref<Rigidbody> rigidbody;
    bool kinematic = false, gravity = false;
    float mass = 0;
    std::uint64_t rigidbodyChanges = 0;
    std::uint32_t body = 0;
    BodyDesc desc;
    BodyPose pose;
    Mat4 placed{0}; // the object's placement the body was last given
    Vec3 center{0};
    int layer = 0;
    std::string unusable; // why the collider has no body; empty while usable
    const Mesh* mesh = nullptr;
    std::uint64_t meshVersion = 0;
};

Physics::Physics(World& world) : world_(world), backend_(makeBulletBackend()) {
    if (createdHook)
        createdHook(world);
}

Physics::~Physics() = default;

void Physics::setCreatedHook(CreatedHook hook) {
    createdHook = hook;
}

// ---- Colliders -----------------------------------------------------------------------------

void Physics::addCollider(Collider& collider) {
    // A repeated call keeps the existing entry and its place in the order. A collider that is
    // disabled and enabled again gets a new, later number.
    if (collider.registered_)
        return;
    collider.registered_ = true;
    collider.registration_ = nextRegistration_++;
    // Allocated on its own because byBody_ keeps raw pointers to entries, which must stay valid
    // while the vector grows or closes a gap.
    auto entry = std::make_unique<Entry>();
    entry->collider = Ref<Collider>(collider);
    if (dynamic_cast<BoxCollider*>(&collider))
        entry->kind = ShapeKind::Box;
    else if (dynamic_cast<SphereCollider*>(&collider))
        entry->kind = ShapeKind::Sphere;
    else if (dynamic_cast<MeshCollider*>(&collider))
        entry->kind = ShapeKind::Mesh;
    entries_.push_back(std::move(entry));
}

void Physics::removeCollider(Collider& collider) {
    if (!collider.registered_)
        return;
    collider.registered_ = false;
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](auto& e) { return e->collider.get() == &collider; });
    if (it == entries_.end())
        return;
    // Before the erase, since dropBody still needs the entry and takes the pointer to it out of
    // byBody_.
    dropBody(**it);
    entries_.erase(it);
}

void Physics::dropBody(Entry& entry) {
    // Callers need not check first: an entry never synced, or found unusable, simply has no body.
    if (entry.body == 0)
        return;
    // The pairs the body was in end with it, without exits: a handler that switches a hidden
    // model's colliders off must not have its pieces shown again by their volumes.
    std::erase_if(touching_, [&](const auto& kv) {
        return kv.first.a == entry.body || kv.first.b == entry.body;
    });
    backend_->removeBody(entry.body);
    byBody_.erase(entry.body);
    if (Collider* c = entry.collider.get())
        c->body_ = 0;
    entry.body = 0;
}

std::vector<Collider*> Physics::touching(const Collider& collider) const {
    std::vector<const Touch*> found;
    for (auto& [key, t] : touching_)
        if (key.a == collider.body_ || key.b == collider.body_)
            found.push_back(&t);
    // touching_ is a hash map with no useful order of its own; sorting by order of enabling makes
    // the result repeatable.
    std::sort(found.begin(), found.end(), [](const Touch* x, const Touch* y) {
        return std::tie(x->firstOrder, x->secondOrder) < std::tie(y->firstOrder, y->secondOrder);
    });
    std::vector<Collider*> out;
    for (const Touch* t : found) {
        // A pair stores its two colliders by order of enabling, so the one asked about may be on
        // either side. One that no longer exists is left out.
        Collider* other = t->first.get() == &collider ? t->second.get() : t->first.get();
        if (other)
            out.push_back(other);
    }
    return out;
}

Aabb Physics::bodyBounds(const Collider& collider) const {
    if (collider.body_ == 0)
        return {collider.sceneObject().position(), Vec3(0)};
    return backend_->bounds(collider.body_);
}

// ---- Keeping bodies in step with the scene -------------------------------------------------

void Physics::syncBodies() {
    for (std::size_t i = 0; i < entries_.size();) {
        Entry& e = *entries_[i];
        Collider* c = e.collider.get();
        if (!c || !c->registered_) {
            // Gone without its hooks (a world tearing down): forget it.
            dropBody(e);
            entries_.erase(entries_.begin() + static_cast<long>(i));
            // The next entry has moved into this position, so the index stays.
            continue;
        }
        // Destroyed since the last step: it goes at the end of the frame as it is. Its object's
        // other components are already out of lookups, so a sync would see a mesh collider
        // without its mesh.
        if (c->isDestroying() || c->sceneObject().isDestroying()) {
            ++i;
            continue;
        }
        syncEntry(e);
        ++i;
    }
}

void Physics::syncEntry(Entry& e) {
    Collider& c = *e.collider;
    SceneObject& o = c.sceneObject();
    const Mat4& placed = o.localToWorld();
    int layer = o.layer();

    // Most colliders change nothing between steps: a few comparisons find them.
    ColliderState state;
    state.trigger = c.isTrigger;
    switch (e.kind) {
    case ShapeKind::Box: {
        auto& box = static_cast<BoxCollider&>(c);
        state.center = box.center;
        state.size = box.size;
        break;
    }
    case ShapeKind::Sphere: {
        auto& sphere = static_cast<SphereCollider&>(c);
        state.center = sphere.center;
        state.radius = sphere.radius;
        break;
    }
    case ShapeKind::Mesh: {
        std::shared_ptr<Mesh> mesh = static_cast<MeshCollider&>(c).mesh();
        state.mesh = mesh.get();
        state.meshVersion = mesh ? mesh->version() : 0;
        break;
    }
    case ShapeKind::None:
        break;
    }
    auto sameBody = [&] {
        // The count is shared by all Rigidbodies, so one change sends every collider through the
        // full path once. Those whose description comes out the same cost no backend call there.
        if (Rigidbody::changes() != e.rigidbodyChanges)
            return false;
        // Index 0 is taken as no Rigidbody recorded, which leaves nothing to compare. A recorded
        // one that has since gone gives null below and counts as a change.
        if (e.rigidbody.index() == 0)
            return true;
        const Rigidbody* rb = e.rigidbody.get();
        return rb && rb->isKinematic == e.kinematic && rb->useGravity == e.gravity &&
               rb->mass == e.mass;
    };
    if (e.synced && state == e.state && placed == e.placed && layer == e.layer && sameBody())
        return;
    // Noted before the shape is checked, so a collider found unusable is not examined again until
    // something about it changes.
    e.synced = true;
    e.state = state;
    e.placed = placed;
    e.layer = layer;
    e.rigidbodyChanges = Rigidbody::changes();
    Rigidbody* rb = c.attachedRigidbody();
    e.rigidbody = Ref<Rigidbody>(rb);
    if (rb) {
        e.kinematic = rb->isKinematic;
        e.gravity = rb->useGravity;
        e.mass = rb->mass;
    }

    BodyDesc desc;
    std::string problem;
    Vec3 center{0};
    Vec3 scale = o.lossyScale();
    // Mirrored objects have negative scales. Boxes and spheres need only the size, so they use the
    // absolute values, while a mesh gets the signed scale so that its triangles are mirrored too.
    Vec3 absScale = glm::abs(scale);
    bool scaleOk = finite(scale) && absScale.x > 0 && absScale.y > 0 && absScale.z > 0;
    const Mesh* meshPtr = nullptr;
    std::uint64_t meshVersion = 0;

    if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
        desc.shape = BodyShape::Box;
        center = box->center;
        if (!finite(box->size) || box->size.x <= 0 || box->size.y <= 0 || box->size.z <= 0)
            problem = fmt::format("size {} must be positive on every axis", text(box->size));
        else if (!finite(box->center))
            problem = "its centre is not a finite point";
        // Half of the scaled edge lengths: size (2, 3, 4) at scale (1, -2, 0.5) gives (1, 3, 1).
        desc.halfExtents = box->size * absScale * 0.5f;
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
        desc.shape = BodyShape::Sphere;
        center = sphere->center;
        if (!std::isfinite(sphere->radius) || sphere->radius <= 0)
            problem = fmt::format("radius {:.2f} must be positive", sphere->radius);
        else if (!finite(sphere->center))
            problem = "its centre is not a finite point";
        // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 3, 2)
        // becomes 1.5.
        desc.radius = sphere->radius * std::max({absScale.x, absScale.y, absScale.z});
    } else if (auto* meshCollider = dynamic_cast<MeshCollider*>(&c)) {
        desc.shape = BodyShape::Mesh;
        std::shared_ptr<Mesh> mesh = meshCollider->mesh();
        if (!mesh || mesh->positions.empty() || mesh->indices.size() < 3) {
            problem = "the object has no mesh";
        } else {
            meshPtr = mesh.get();
            meshVersion = mesh->version();
            // Reusing the converted triangles spares a copy and also keeps the pointer equal,
            // which sameShape below relies on. With fresh data each time, merely moving the object
            // would rebuild the body.
            if (e.mesh == meshPtr && e.meshVersion == meshVersion && e.desc.mesh) {
                desc.mesh = e.desc.mesh;
            } else {
                // The body gets its own copy, so later edits of the Mesh reach it only through a
                // new version and another sync.
                auto data = std::make_shared<TriangleMeshData>();
                data->positions = mesh->positions;
                data->indices = mesh->indices;
                // Drops an incomplete last triangle: 8 indices become 8 / 3 * 3 = 6.
                data->indices.resize(data->indices.size() / 3 * 3);
                bool ok = std::all_of(data->positions.begin(), data->positions.end(),
                                      [](const Vec3& p) { return finite(p); }) &&
                          std::all_of(data->indices.begin(), data->indices.end(),
                                      [&](std::uint32_t i) { return i < data->positions.size(); });
                if (ok)
                    desc.mesh = std::move(data);
                else
                    problem = "its mesh has points that are not finite or indices out of range";
            }
        }
        desc.meshScale = scale;
    } else {
        problem = "it has no shape";
    }
    // The first problem found is the one reported, so a bad shape hides a bad scale until it is
    // corrected.
    if (problem.empty() && !scaleOk)
        problem = fmt::format("its world scale {} is zero on an axis", text(scale));

    BodyPose pose;
    // The body sits at the shape's centre, not at the object's origin. fixedStep takes this offset
    // off again when it moves the object.
    pose.position = o.transformPoint(center);
    pose.rotation = o.rotation();
    if (problem.empty() && (!finite(pose.position) || !finite(pose.rotation)))
        problem = "its object's placement is not finite";

    if (!problem.empty()) {
        // A collider holding NaN comes through here at each sync; comparing the text keeps that to
        // one line in the log. The text is cleared once the collider is usable, so the same
        // problem coming back is logged again.
        if (e.unusable != problem) {
            logError("{} on \"{}\": {}; it takes no part in physics until mended", c.typeName(),
                     o.name(), problem);
            e.unusable = problem;
        }
        dropBody(e);
        return;
    }
    e.unusable.clear();

    // Only a solid collider on the Rigidbody's own object is simulated. One further down the tree
    // follows its ancestor's placement, and a trigger follows its object, so both are kinematic.
    if (!rb)
        desc.motion = BodyMotion::Static;
    else if (rb->isKinematic || c.isTrigger || &rb->sceneObject() != &o)
        desc.motion = BodyMotion::Kinematic;
    else
        desc.motion = BodyMotion::Dynamic;
    desc.trigger = c.isTrigger;
    // A mass that is zero, negative, infinite or NaN is replaced by 1 before it reaches the
    // backend.
    desc.mass = rb && rb->mass > 0 && std::isfinite(rb->mass) ? rb->mass : 1.0f;
    desc.gravity = rb ? rb->useGravity : false;
    desc.layer = layer;

    // The layer is left out because it can be changed on a living body, without a rebuild. Meshes
    // are compared by pointer, not by content.
    auto sameShape = [&](const BodyDesc& a, const BodyDesc& b) {
        return a.shape == b.shape && a.halfExtents == b.halfExtents && a.radius == b.radius &&
               a.mesh == b.mesh && a.meshScale == b.meshScale && a.motion == b.motion &&
               a.trigger == b.trigger && a.mass == b.mass && a.gravity == b.gravity;
    };

    if (e.body == 0) {
        e.body = backend_->addBody(desc, pose);
        byBody_[e.body] = &e;
        c.body_ = e.body;
    } else if (!sameShape(desc, e.desc)) {
        // The body goes on under the same id, so byBody_, Collider::body_ and the pairs in
        // touching_ stay as they are. The new pose and layer go along with this call.
        backend_->rebuildBody(e.body, desc, pose);
    } else {
        if (pose.position != e.pose.position || pose.rotation != e.pose.rotation)
            backend_->setPose(e.body, pose);
        if (layer != e.desc.layer)
            backend_->setLayer(e.body, layer);
    }
    e.desc = desc;
    e.pose = pose;
    e.center = center;
    e.mesh = meshPtr;
    e.meshVersion = meshVersion;
}

// ---- The fixed step --------------------------------------------------------------------------

void Physics::fixedStep() {
    // First, so that what scripts changed since the last step already counts in this one.
    syncBodies();
    backend_->setGravity(gravity);
    backend_->step(world_.time().fixedDeltaTime);

    // Dynamic bodies carry their objects.
    for (auto& entry : entries_) {
        Entry& e = *entry;
        if (e.body == 0 || e.desc.motion != BodyMotion::Dynamic)
            continue;
        Collider* c = e.collider.get();
        if (!c)
            continue;
        BodyPose pose = backend_->pose(e.body);
        // A simulation that has run off to infinity or NaN leaves the object where it was.
        if (!finite(pose.position) || !finite(pose.rotation))
            continue;
        SceneObject& o = c->sceneObject();
        // Undoes the shift to the shape's centre. With centre (0, 1, 0), scale 2 and no rotation
        // the offset is (0, 2, 0), so a body at (5, 3, 0) puts its object at (5, 1, 0).
        Vec3 offset = pose.rotation * (e.center * o.lossyScale());
        o.setRotation(pose.rotation);
        o.setPosition(pose.position - offset);
        // Pose and placement are noted as already in step. Otherwise the next sync would take the
        // body's own movement for a change made in the scene and send it back to the backend.
        e.pose = pose;
        e.placed = o.localToWorld();
    }

    scratchPairs_.clear();
    backend_->touchingPairs(scratchPairs_);
    std::unordered_map<PairKey, Touch, PairHash> now;
    now.reserve(scratchPairs_.size());
    std::vector<Touch> entered;
    for (auto [a, b] : scratchPairs_) {
        auto ia = byBody_.find(a);
        auto ib = byBody_.find(b);
        if (ia == byBody_.end() || ib == byBody_.end())
            continue;
        Collider* ca = ia->second->collider.get();
        Collider* cb = ib->second->collider.get();
        if (!ca || !cb)
            continue;
        // The smaller id goes first, so (7, 3) and (3, 7) are the same pair from step to step.
        PairKey key{std::min(a, b), std::max(a, b)};
        auto old = touching_.find(key);
        // A pair that was already touching moves over to now without a notification. What remains
        // in touching_ after the loop has ended and becomes the exits.
        if (old != touching_.end()) {
            now.emplace(key, old->second);
            touching_.erase(old);
            continue;
        }
        Touch t;
        // The collider enabled earlier comes first, whatever the backend's ids are, and that order
        // decides who is told first.
        if (ca->registration_ > cb->registration_)
            std::swap(ca, cb);
        t.first = Ref<Collider>(ca);
        t.second = Ref<Collider>(cb);
        t.firstOrder = ca->registration_;
        t.secondOrder = cb->registration_;
        now.emplace(key, t);
        entered.push_back(t);
    }
    std::vector<Touch> exited;
    for (auto& [key, t] : touching_)
        exited.push_back(t);
    // Done before the hooks run, so touching() called from one sees the new pairs. A hook that
    // removes a collider changes touching_, while delivery works from the separate lists.
    touching_.swap(now);

    auto byOrder = [](const Touch& x, const Touch& y) {
        return std::tie(x.firstOrder, x.secondOrder) < std::tie(y.firstOrder, y.secondOrder);
    };
    std::sort(entered.begin(), entered.end(), byOrder);
    std::sort(exited.begin(), exited.end(), byOrder);
    deliver(entered, exited);
}

void Physics::deliver(const std::vector<Touch>& entered, const std::vector<Touch>& exited) {
    // Exits first: an object that one volume leaves as another enters ends up inside.
    auto send = [](Collider* to, Collider* other, bool enter) {
        if (!to || !other)
            return;
        // A hook may destroy the other collider: the rest hear nothing of it then.
        Ref<Collider> otherRef(other);
        to->sceneObject().sendToComponents(enter ? "onVolumeEntered" : "onVolumeExited",
                                           [&](Component& comp) {
                                               // Looked up again for each component, since the one
                                               // before may have destroyed the other collider.
                                               Collider* o = otherRef.get();
                                               if (o && enter)
                                                   comp.onVolumeEntered(*o);
                                               else if (o)
                                                   comp.onVolumeExited(*o);
                                           });
    };
    // Both sides are told, the one enabled earlier first. The references are read again for the
    // second call, because the first may have destroyed either collider.
    for (auto& t : exited) {
        send(t.first.get(), t.second.get(), false);
        send(t.second.get(), t.first.get(), false);
    }
    for (auto& t : entered) {
        send(t.first.get(), t.second.get(), true);
        send(t.second.get(), t.first.get(), true);
    }
}

// ---- Ray casts -------------------------------------------------------------------------------

std::optional<RaycastHit> Physics::hitFor(std::uint32_t body, const Vec3& point, const Vec3& normal,
                                          float distance) const {
    // No hit is given for a body without a record, or whose collider is gone.
    auto it = byBody_.find(body);
    if (it == byBody_.end())
        return std::nullopt;
    Collider* c = it->second->collider.get();
    if (!c)
        return std::nullopt;
    RaycastHit hit;
    hit.collider = Ref<Collider>(c);
    hit.object = Ref<SceneObject>(c->sceneObject());
    hit.point = point;
    hit.normal = normal;
    hit.distance = distance;
    return hit;
}

std::vector<RaycastHit> Physics::raycastAll(const Ray& ray, float maxDistance, int layerMask,
                                            bool hitTriggers) {
    std::vector<RaycastHit> out;
    float length = glm::length(ray.direction);
    // Written as negated comparisons so that NaN is refused along with zero and negative values.
    // An infinite maxDistance passes and is cut to LongestRay below.
    if (!finite(ray.origin) || !finite(ray.direction) || !(length > 0) || !(maxDistance > 0))
        return out;
    // Objects moved since the last fixed step are hit where they are now.
    syncBodies();
    float reach = std::min(maxDistance, LongestRay);
    Vec3 dir = ray.direction / length;
    std::vector<BackendHit> hits;
    backend_->rayCast(ray.origin, ray.origin + dir * reach, layerMask, hitTriggers, true, hits);
    // The fraction runs along the segment of length reach, so 0.25 of a reach of 10 is a distance
    // of 2.5, however long the ray's direction was. Hits keep the backend's order.
    for (auto& h : hits)
        if (auto hit = hitFor(h.body, h.point, h.normal, h.fraction * reach))
            out.push_back(*hit);
    return out;
}

std::optional<RaycastHit> Physics::raycast(const Ray& ray, float maxDistance, int layerMask,
                                           bool hitTriggers) {
    float length = glm::length(ray.direction);
    if (!finite(ray.origin) || !finite(ray.direction) || !(length > 0) || !(maxDistance > 0))
        return std::nullopt;
    syncBodies();
    float reach = std::min(maxDistance, LongestRay);
    Vec3 dir = ray.direction / length;
    std::vector<BackendHit> hits;
    // The false asks for a single hit instead of all of them, the one difference from the call in
    // raycastAll.
    backend_->rayCast(ray.origin, ray.origin + dir * reach, layerMask, hitTriggers, false, hits);
    if (hits.empty())
        return std::nullopt;
    return hitFor(hits.front().body, hits.front().point, hits.front().normal,
                  hits.front().fraction * reach);
}

std::optional<Ray> Physics::screenRay(World& world, Vec2 screenPoint, const Camera* camera) {
    if (!camera)
        camera = Camera::main(world);
    if (!camera)
        return std::nullopt;
    const Graphics& g = Graphics::of(world);
    // Input points are screen pixels with y down; the camera's are its image's pixels, y up.
    float sx = static_cast<float>(camera->pixelWidth()) / static_cast<float>(g.screenWidth());
    // The image may differ in size from the screen. With a 960 by 540 image on a 1920 by 1080
    // screen both factors are 0.5, and the point (480, 270) becomes (240, (1080 - 270) * 0.5) =
    // (240, 405).
    float sy = static_cast<float>(camera->pixelHeight()) / static_cast<float>(g.screenHeight());
    Vec2 pixel{screenPoint.x * sx, (static_cast<float>(g.screenHeight()) - screenPoint.y) * sy};
    return camera->screenPointToRay(pixel);
}

std::optional<RaycastHit> Physics::raycastFromScreen(Vec2 screenPoint, int layerMask,
                                                     const Camera* camera) {
    // Chosen here rather than left to screenRay, because the same camera's far plane limits the
    // ray below.
    if (!camera)
        camera = Camera::main(world_);
    if (!camera)
        return std::nullopt;
    std::optional<Ray> ray = screenRay(world_, screenPoint, camera);
    if (!ray)
        return std::nullopt;
    return raycast(*ray, camera->farClipPlane, layerMask);
}

// Ends all bodies at once without sending exits. Colliders that outlive this are marked
// unregistered, so their later onDisabled or onDestroyed finds nothing to remove.
void Physics::shutdown() {
    for (auto& e : entries_) {
        if (Collider* c = e->collider.get()) {
            c->registered_ = false;
            c->body_ = 0;
        }
        if (e->body != 0)
            backend_->removeBody(e->body);
    }
    entries_.clear();
    byBody_.clear();
    touching_.clear();
}

} // namespace refit
