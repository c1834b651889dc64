/*
 * Implements the scene tree: ownership moves between parents and scene roots, world transforms are
 * derived from local ones, and the active state and components are kept in step with the world.
 * The world matrix is cached and refreshed on reading; setters only store local values and mark
 * the subtree stale. World rotation and scale are not cached and are multiplied up the parent
 * chain on each call. The world is told of activation changes and new components only while the
 * object's scene is live.
 */
#include "platform/scene/SceneObject.h"

#include "platform/core/Errors.h"

#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"
#include "platform/scene/World.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include <algorithm>

namespace refit {

// Entries made with field have a getter and a setter, while those made with property can only be
// read. The world and Euler forms go through setters that convert to the stored local values.
void SceneObject::bind(TypeBuilder<SceneObject>& t) {
    t.field("name", &SceneObject::name, &SceneObject::setName)
        .field("localPosition", &SceneObject::localPosition, &SceneObject::setLocalPosition)
        .field("localRotation", &SceneObject::localRotation, &SceneObject::setLocalRotation)
        .field("localEulerAngles", &SceneObject::localEulerAngles,
               &SceneObject::setLocalEulerAngles)
        .field("localScale", &SceneObject::localScale, &SceneObject::setLocalScale)
        .field("position", &SceneObject::position, &SceneObject::setPosition)
        .field("rotation", &SceneObject::rotation, &SceneObject::setRotation)
        .field("layer", &SceneObject::layer, &SceneObject::setLayer)
        .property("lossyScale", &SceneObject::lossyScale)
        .property("activeSelf", &SceneObject::activeSelf)
        .property("activeInHierarchy", &SceneObject::activeInHierarchy)
        .property("childCount", &SceneObject::childCount)
        .op("SetActive", &SceneObject::setActive);
}

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {
    setTypeInfo(&TypeRegistry::instance().add<SceneObject>());
}

// The order is spelled out because members are destroyed in reverse order of declaration, which
// would drop components_ before children_.
SceneObject::~SceneObject() {
    // Children first, then components, so that nothing outlives what it is attached to.
    children_.clear();
    components_.clear();
}

World& SceneObject::world() const {
    return scene_->world();
}

SceneObject& SceneObject::child(std::size_t index) const {
    if (index >= children_.size())
        throwIndexOutOfRange("children of " + name_, static_cast<long>(index), children_.size());
    return *children_[index];
}

// Searches the list that owns the object, so the cost grows with the number of siblings. An object
// without a parent must belong to a scene.
int SceneObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

bool SceneObject::isDescendantOf(const SceneObject& ancestor) const {
    for (const SceneObject* p = parent_; p; p = p->parent_)
        if (p == &ancestor)
            return true;
    return false;
}

// The object must currently be in its parent's list or among its scene's roots. The test against
// its own descendants prevents a cycle, which would detach the subtree from the scene and make it
// own itself.
void SceneObject::setParent(SceneObject* newParent, bool keepWorldPlacement) {
    if (newParent == parent_ && (newParent || scene_))
        return;
    if (newParent && (newParent == this || newParent->isDescendantOf(*this)))
        throw EngineError(ErrorKind::InvalidArgument,
                          "SceneObject::setParent(): " + name_ + " cannot go below itself");
    // Read before anything moves, since all three are worked out through the old parent.
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    Vec3 worldScale = lossyScale();

    auto& from = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(from.begin(), from.end(), [this](auto& p) { return p.get() == this; });
    // Ownership is taken out first; erasing the slot while it still held the object would destroy
    // it in the middle of this call.
    std::unique_ptr<SceneObject> self = std::move(*it);
    from.erase(it);

    parent_ = newParent;
    if (newParent) {
        newParent->children_.push_back(std::move(self));
        if (newParent->scene_ != scene_)
            setSceneRecursive(newParent->scene_);
    } else {
        scene_->roots_.push_back(std::move(self));
    }
    if (keepWorldPlacement) {
        Quat parentRot = parent_ ? parent_->rotation() : Quat(1, 0, 0, 0);
        Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3(1);
        // Solves for the local values that give back the saved world ones. Under an unrotated
        // parent at x = 10 with scale 2, a world x of 14 becomes (14 - 10) / 2 = 2. The fields are
        // written directly, and one marking below covers them all.
        localPosition_ = parent_ ? parent_->inverseTransformPoint(worldPos) : worldPos;
        localRotation_ = glm::normalize(glm::inverse(parentRot) * worldRot);
        localScale_ = worldScale / parentScale;
    }
    markTransformDirty();
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    // The new parent may be active where the old one was not, or the reverse, so the effective
    // state is worked out again and changes are announced.
    updateActiveInHierarchy(parentActive, true);
}

void SceneObject::setSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_)
        c->setSceneRecursive(scene);
}

// Takes one name per turn: "Panel/Title" looks for "Panel" among the children, then "Title" below
// it. The first match is final, so a later sibling of the same name is not tried if the rest of
// the path fails. An empty path gives the object itself.
SceneObject* SceneObject::find(std::string_view path) const {
    const SceneObject* current = this;
    while (!path.empty() && current) {
        auto slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const SceneObject* next = nullptr;
        for (auto& c : current->children_)
            if (!c->isDestroying() && c->name_ == head) {
                next = c.get();
                break;
            }
        current = next;
    }
    return const_cast<SceneObject*>(current);
}

void SceneObject::markTransformDirty(TransformDirty level) {
    // Relies on the enum running from None to Full. A request for Translation stops at a Full
    // object, but a request for Full passes through a Translation one and raises its whole
    // subtree.
    if (transformDirty_ >= level)
        return; // the subtree is at least as stale already
    transformDirty_ = level;
    for (auto& c : children_)
        c->markTransformDirty(level);
}

void SceneObject::setLocalRotation(const Quat& q) {
    // Kept at unit length because the matrix conversion assumes it, and repeated small turns would
    // otherwise let the length drift.
    localRotation_ = glm::normalize(q);
    markTransformDirty();
}

void SceneObject::setLocalScale(const Vec3& s) {
    localScale_ = s;
    markTransformDirty();
}

// Refreshes the cache on a const object, hence the mutable members. Asking the parent for its
// matrix brings all ancestors up to date first, so no object becomes clean below a stale parent.
const Mat4& SceneObject::updateLocalToWorld() const {
    const Vec3& p = localPosition_;
    if (transformDirty_ == TransformDirty::Translation) {
        // Only the translation column moved; it is computed as the full product would.
        if (parent_) {
            const Mat4& m = parent_->localToWorld();
            // With a parent at x = 10 scaled by 2 and a local x of 3, this gives 2 * 3 + 10 = 16.
            // The other three columns are kept as they were.
            localToWorld_[3] = m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3] * 1.0f;
        } else {
            localToWorld_[3] = Vec4(p, 1);
        }
    } else {
        // Translation × rotation × scale, composed directly (three 4×4 products cost more).
        glm::mat3 r = glm::mat3_cast(localRotation_);
        // Each rotation column is scaled by its own axis, which equals rotation times scale; the
        // position becomes the last column.
        Mat4 local(Vec4(r[0] * localScale_.x, 0), Vec4(r[1] * localScale_.y, 0),
                   Vec4(r[2] * localScale_.z, 0), Vec4(p, 1));
        localToWorld_ = parent_ ? parent_->localToWorld() * local : local;
    }
    transformDirty_ = TransformDirty::None;
    return localToWorld_;
}

Mat4 SceneObject::worldToLocal() const {
    return glm::inverse(localToWorld());
}

void SceneObject::setPosition(const Vec3& world) {
    setLocalPosition(parent_ ? parent_->inverseTransformPoint(world) : world);
}

Quat SceneObject::rotation() const {
    return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}

void SceneObject::setRotation(const Quat& world) {
    // Removes the parent's rotation from the left, the reverse of how rotation() puts the two
    // together.
    setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

Vec3 SceneObject::lossyScale() const {
    // Multiplies axis by axis and ignores rotations in between, so under a rotated parent with
    // uneven scale it only approximates what the matrix does.
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

Vec3 SceneObject::transformPoint(const Vec3& local) const {
    return Vec3(localToWorld() * Vec4(local, 1));
}

Vec3 SceneObject::inverseTransformPoint(const Vec3& world) const {
    return Vec3(worldToLocal() * Vec4(world, 1));
}

Vec3 SceneObject::transformDirection(const Vec3& local) const {
    // Uses the rotation alone, so a unit direction keeps its length whatever the scale, and the
    // position has no effect.
    return rotation() * local;
}

void SceneObject::rotate(const Vec3& axis, float degrees, bool worldSpace) {
    Quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    // The side of the product selects the space: on the left the turn is about a world axis, on
    // the right about the object's own axis as already turned.
    if (worldSpace)
        setRotation(q * rotation());
    else
        setLocalRotation(localRotation_ * q);
}

bool SceneObject::persistent() const {
    return scene_ && &scene_->world().persistentScene() == scene_;
}

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active)
        return;
    activeSelf_ = active;
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    updateActiveInHierarchy(parentActive, true);
}

// Combines the parent's effective state with the object's own flag and passes the result down. If
// it did not change, the subtree cannot have changed either and the walk stops. The object is
// announced before its children are updated, so during that call they still carry their old state.
void SceneObject::updateActiveInHierarchy(bool parentActive, bool notify) {
    bool now = parentActive && activeSelf_;
    if (now == activeInHierarchy_) {
        return;
    }
    activeInHierarchy_ = now;
    bool live = notify && scene_ && scene_->live();
    if (live && now)
        scene_->world().objectActivated(*this);
    else if (live) {
        // Indexing keeps this loop valid if a call adds a component and the vector moves its
        // storage.
        for (std::size_t i = 0; i < components_.size(); ++i)
            scene_->world().componentEnabledChanged(*components_[i]);
    }
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->updateActiveInHierarchy(now, notify);
}

// Requirements are added first, each with its own, so they stand earlier in the list than the
// component that needs them. With withRequired false the caller must see to them.
Component& SceneObject::addComponent(const TypeInfo& type, bool withRequired) {
    if (!type.create || !type.isComponent)
        throw EngineError(ErrorKind::InvalidArgument,
                          "SceneObject::addComponent(): " + type.name + " cannot be added");
    for (auto& required : type.requiredComponents) {
        if (!withRequired)
            break;
        const TypeInfo& r = TypeRegistry::instance().get(required);
        if (!getComponent(r))
            addComponent(r);
    }
    std::unique_ptr<Reflected> made = type.create();
    // The cast is sound because isComponent was checked at the top. Ownership passes straight from
    // one pointer to the other.
    std::unique_ptr<Component> component(static_cast<Component*>(made.release()));
    component->setTypeInfo(&type);
    return attach(std::move(component));
}

// Sets owner, world and the run-time flag before the world is told, so a hook that runs during
// that call finds the component complete and already in the list. In a scene that is not live
// nothing is announced.
Component& SceneObject::attach(std::unique_ptr<Component> component) {
    component->owner_ = this;
    component->world_ = scene_ ? &scene_->world() : nullptr;
    component->addedAtRunTime_ = scene_ && scene_->live();
    Component& ref = *component;
    components_.push_back(std::move(component));
    if (scene_ && scene_->live())
        scene_->world().componentAttached(ref);
    return ref;
}

Component* SceneObject::getComponent(const TypeInfo& type) const {
    for (auto& c : components_)
        if (!c->isDestroying() && c->typeInfo() && c->typeInfo()->isA(type))
            return c.get();
    return nullptr;
}

void SceneObject::sendToComponents(std::string_view hook,
                                   const std::function<void(Component&)>& call) {
    // Refs are kept instead of plain pointers because a hook may destroy a component that comes
    // later. Each one is looked up again just before its turn, and its enabled state is also
    // judged then.
    std::vector<Ref<Component>> targets;
    for (auto& c : components_)
        targets.emplace_back(c.get());
    for (auto& ref : targets) {
        Component* c = ref.get();
        if (!c || c->isDestroying() || !c->isActiveAndEnabled())
            continue;
        try {
            call(*c);
        } catch (...) {
            reportError(c->typeName() + "." + std::string(hook), std::current_exception());
        }
    }
}

// The object itself is searched even when it is inactive; the activity test applies only to the
// descendants.
Component* SceneObject::getComponentInChildren(const TypeInfo& type, bool includeInactive) const {
    if (auto* c = getComponent(type))
        return c;
    for (auto& child : children_) {
        if (child->isDestroying() || (!includeInactive && !child->activeInHierarchy()))
            continue;
        if (auto* c = child->getComponentInChildren(type, includeInactive))
            return c;
    }
    return nullptr;
}

void SceneObject::destroy() {
    scene_->world().destroy(*this);
}

} // namespace refit
