// World::clone: copies an object with its components and children into the scene of the parent
// (or of the original), remapping references that point inside the copied subtree.

#include "platform/scene/World.h"

#include "platform/core/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/detail/WorldAccess.h"

#include <fmt/format.h>

#include <unordered_map>

namespace refit {

namespace {

// Pushes the effective active flag down a subtree: an object counts as active only when its own
// flag and its parent's effective flag are both set. It only stores flags; clone announces the
// activation separately, once they are right for the whole copy.
void recomputeActive(SceneObject& o, bool parentActive) {
    bool now = parentActive && o.activeSelf();
    WorldAccess::setActiveInHierarchy(o, now);
    for (auto& c : WorldAccess::children(o))
        recomputeActive(*c, now);
}

// Originals paired with their copies. The map must be complete before the first remap, or a
// reference to an object copied later would keep pointing at the original.
struct CloneMap {
    std::unordered_map<const SceneObject*, SceneObject*> objects;

    // Rewrites references in place, descending into lists and maps. An object missing from the map
    // lies outside the copied subtree, so that reference is left alone and the copy shares its
    // target with the original.
    void remap(Value& v) const {
        if (auto* o = std::get_if<Ref<SceneObject>>(&v.data)) {
            auto it = objects.find(o->get());
            if (it != objects.end())
                *o = Ref<SceneObject>(it->second);
        } else if (auto* c = std::get_if<Ref<Component>>(&v.data)) {
            Component* comp = c->get();
            if (!comp)
                return;
            auto it = objects.find(&comp->sceneObject());
            if (it == objects.end())
                return;
            auto& from = comp->sceneObject().components();
            for (std::size_t i = 0; i < from.size(); ++i)
                if (from[i].get() == comp && i < it->second->components().size())
                    *c = Ref<Component>(it->second->components()[i].get());
        } else if (auto* l = std::get_if<ValueList>(&v.data)) {
            for (auto& item : *l)
                remap(item);
        } else if (auto* m = std::get_if<ValueMap>(&v.data)) {
            for (auto& [k, item] : *m)
                remap(item);
        }
    }
};
} // namespace

SceneObject& World::clone(const SceneObject& original, SceneObject* parent) {
    // The copy is built under a temporary scene that owns it, so an exception on the way releases
    // the half-built tree instead of leaving it in the target scene.
    Scene staging(*this, "Clone");
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;

    auto copyTree = [&](auto& self, const SceneObject& from, SceneObject* into) -> SceneObject& {
        SceneObject& to = staging.createObject(from.name(), into);
        map.objects[&from] = &to;
        to.localPosition_ = from.localPosition();
        to.localRotation_ = from.localRotation();
        to.localScale_ = from.localScale();
        to.activeSelf_ = from.activeSelf();
        to.layer_ = from.layer();
        for (auto& c : from.components()) {
            if (c->isDestroying() || !c->typeInfo() || !c->typeInfo()->create)
                continue;
            std::unique_ptr<Reflected> made = c->typeInfo()->create();
            std::unique_ptr<Component> copy(static_cast<Component*>(made.release()));
            copy->setTypeInfo(c->typeInfo());
            // The raw pointers are taken before the move below empties the owner. Fields are
            // filled in a second pass over these pairs, when every object and component exists.
            pairs.emplace_back(c.get(), copy.get());
            to.attach(std::move(copy));
        }
        for (auto& child : from.children())
            if (!child->isDestroying())
                self(self, *child, &to);
        return to;
    };
    SceneObject& root = copyTree(copyTree, original, nullptr);

    ResolveContext context = resolveContext(original.scene());
    for (auto& [from, to] : pairs) {
        for (const FieldInfo* f : from->typeInfo()->allFields()) {
            if (!f->set)
                continue;
            Value v = f->get(*from);
            map.remap(v);
            // A setter that throws costs the copy only that one field; the failure is logged and
            // the remaining fields are still set.
            try {
                f->set(*to, v, &context);
            } catch (const std::exception& e) {
                logError("World::clone(): {}.{}: {}", from->typeName(), f->name, e.what());
            }
        }
    }

    Scene* target = parent ? parent->scene() : original.scene();
    // Ownership leaves the staging list first, then the emptied slot is cleared. The object itself
    // does not move in memory, so root stays valid.
    std::unique_ptr<SceneObject> moved = std::move(WorldAccess::roots(staging).front());
    WorldAccess::roots(staging).clear();
    WorldAccess::setScene(root, target);
    WorldAccess::setParentRaw(root, parent);
    if (parent)
        WorldAccess::children(*parent).push_back(std::move(moved));
    else
        WorldAccess::roots(*target).push_back(std::move(moved));
    // Needs the new parent: under an inactive parent the whole copy becomes inactive, even where
    // activeSelf is true.
    recomputeActive(root, parent ? parent->activeInHierarchy() : true);
    root.markTransformDirty();
    if (target->live()) {
        // Announces parents before their children and stops at an inactive object, since
        // everything below it is inactive too. The index loop reads the size afresh each round, so
        // it tolerates children being appended meanwhile.
        auto walk = [this](auto& self, SceneObject& o) -> void {
            if (!o.activeInHierarchy())
                return;
            objectActivated(o);
            for (std::size_t i = 0; i < o.children_.size(); ++i)
                self(self, *o.children_[i]);
        };
        walk(walk, root);
    }
    return root;
}

} // namespace refit
