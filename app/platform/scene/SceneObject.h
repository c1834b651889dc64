#pragma once
// Scene objects: a name, a transform (local and world position, rotation and scale, parent and
// ordered children), an active flag, a layer, and attached components. Objects are owned by their
// parent or, at the root, by their scene; everyone else holds a Ref.

#include "platform/math/Types.h"
#include "platform/scene/EngineObject.h"
#include "platform/scene/Reflection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace refit {

class Component;
class Scene;
class World;

class SceneObject : public EngineObject {
    REFIT_TYPE(SceneObject, void)

public:
    explicit SceneObject(std::string name = "Object");
    ~SceneObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    Scene* scene() const { return scene_; }
    World& world() const;

    // ---- Hierarchy
    SceneObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    // Throws IndexOutOfRange.
    SceneObject& child(std::size_t index) const;
    int siblingIndex() const;
    // Moves the object under newParent (nullptr: a root of its scene), as its last child. With
    // keepWorldPlacement the world position, rotation and scale stay; otherwise the local ones.
    void setParent(SceneObject* newParent, bool keepWorldPlacement = true);
    // A descendant by relative path of names ("Panel/Title"); nullptr when absent.
    SceneObject* find(std::string_view path) const;
    bool isDescendantOf(const SceneObject& ancestor) const;

    // ---- Transform
    const Vec3& localPosition() const { return localPosition_; }
    // By value: a position just computed stays in registers.
    void setLocalPosition(Vec3 p) {
        localPosition_ = p;
        if (transformDirty_ != TransformDirty::None)
            return; // redone when read
        // A root with nothing below it has its translation at once; anything else is marked
        // and redone when read, so that moves nobody reads cost no products.
        if (!parent_ && children_.empty())
            localToWorld_[3] = Vec4(p, 1);
        else
            markTransformDirty(TransformDirty::Translation);
    }
    const Quat& localRotation() const { return localRotation_; }
    void setLocalRotation(const Quat& q);
    Vec3 localEulerAngles() const { return eulerFromQuat(localRotation_); }
    void setLocalEulerAngles(const Vec3& degrees) { setLocalRotation(quatFromEuler(degrees)); }
    const Vec3& localScale() const { return localScale_; }
    void setLocalScale(const Vec3& s);

    Vec3 position() const { return Vec3(localToWorld()[3]); }
    void setPosition(const Vec3& world);
    Quat rotation() const;
    void setRotation(const Quat& world);
    // The accumulated scale of the object and its ancestors.
    Vec3 lossyScale() const;
    const Mat4& localToWorld() const {
        return transformDirty_ == TransformDirty::None ? localToWorld_ : updateLocalToWorld();
    }
    Mat4 worldToLocal() const;
    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;
    Vec3 transformDirection(const Vec3& local) const;
    Vec3 forward() const { return transformDirection({0, 0, 1}); }
    Vec3 up() const { return transformDirection({0, 1, 0}); }
    Vec3 right() const { return transformDirection({1, 0, 0}); }
    // Turns the object by angle degrees about axis, in its own space or in world space.
    void rotate(const Vec3& axis, float degrees, bool worldSpace = false);

    // ---- Active flags and layer
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }
    // Kept across scene loads (see World::keepAcrossLoads).
    bool persistent() const;

    // ---- Components
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Adds a T (and first any component T requires that the object lacks). A component added to
    // an object of a live, active scene gets onCreate and onEnabled at once.
    template <class T>
    T& addComponent() {
        return static_cast<T&>(addComponent(TypeRegistry::instance().add<T>()));
    }
    Component& addComponent(const TypeInfo& type, bool withRequired = true);
    // The first component of type T (or derived) on this object; nullptr when none.
    template <class T>
    T* getComponent() const;
    Component* getComponent(const TypeInfo& type) const;
    template <class T>
    std::vector<T*> getComponents() const;
    // Depth-first from this object (children in sibling order); inactive descendants are
    // skipped unless includeInactive.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    Component* getComponentInChildren(const TypeInfo& type, bool includeInactive = false) const;

    // Calls a hook on each enabled component of the object, in order, each inside the engine's
    // error boundary (a failure is logged as "<Type>.<hook>" and the next one still runs). The
    // components are taken first, so one that a hook adds waits and one it destroys is passed over.
    void sendToComponents(std::string_view hook, const std::function<void(Component&)>& call);

    // Destroys the object and its subtree at the end of the frame.
    void destroy();

    // Calls fn(object) for this object and every descendant, depth-first in child order.
    template <class F>
    void forEachInSubtree(F&& fn, bool includeInactive = true);

private:
    friend class World;
    friend struct WorldAccess;
    friend class Scene;
    friend class Component;

    // How much of the cached world matrix is stale. A position change leaves the rotation and
    // scale part valid, in the object and in its subtree, so only the translation is redone.
    // An object is always at least as stale as its parent.
    enum class TransformDirty : std::uint8_t { None, Translation, Full };
    void markTransformDirty(TransformDirty level = TransformDirty::Full);
    const Mat4& updateLocalToWorld() const;
    void setSceneRecursive(Scene* scene);
    void updateActiveInHierarchy(bool parentActive, bool notify);
    Component& attach(std::unique_ptr<Component> component);

    // What a move touches lies within 64 bytes: the translation column of the cached world
    // matrix, the position, its dirty flag, the child list and the parent.
    mutable Mat4 localToWorld_{1};
    Vec3 localPosition_{0};
    mutable TransformDirty transformDirty_ = TransformDirty::Full;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    std::vector<std::unique_ptr<SceneObject>> children_;
    SceneObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1};
    int layer_ = 0;
    std::vector<std::unique_ptr<Component>> components_;
    std::string name_;
};

} // namespace refit

// The lookups below need the whole Component class.
#include "platform/scene/Component.h"

namespace refit {

template <class T>
T* SceneObject::getComponent() const {
    for (auto& c : components_)
        if (!c->isDestroying())
            if (auto* t = dynamic_cast<T*>(c.get()))
                return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (!c->isDestroying())
            if (auto* t = dynamic_cast<T*>(c.get()))
                out.push_back(t);
    return out;
}

template <class T>
T* SceneObject::getComponentInChildren(bool includeInactive) const {
    if (auto* t = getComponent<T>())
        return t;
    for (auto& child : children_) {
        if (child->isDestroying() || (!includeInactive && !child->activeInHierarchy()))
            continue;
        if (auto* t = child->getComponentInChildren<T>(includeInactive))
            return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    auto visit = [&](auto& self, const SceneObject& o) -> void {
        for (T* t : o.getComponents<T>())
            out.push_back(t);
        for (auto& child : o.children_)
            if (!child->isDestroying() && (includeInactive || child->activeInHierarchy()))
                self(self, *child);
    };
    visit(visit, *this);
    return out;
}

template <class F>
void SceneObject::forEachInSubtree(F&& fn, bool includeInactive) {
    fn(*this);
    for (std::size_t i = 0; i < children_.size(); ++i) {
        SceneObject& c = *children_[i];
        if (includeInactive || c.activeInHierarchy())
            c.forEachInSubtree(fn, includeInactive);
    }
}

} // namespace refit
