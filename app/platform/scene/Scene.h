#pragma once
// A scene: the root objects loaded from one scene file (or made in code), owned here. A scene is
// live once it belongs to a world's loaded scenes; only then do its components get hooks.

#include "platform/scene/SceneObject.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace refit {

class World;

class Scene {
public:
    Scene(World& world, std::string name, std::string path = {}, int buildIndex = -1);
    ~Scene();
    Scene(const Scene&) = delete;

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    int buildIndex() const { return buildIndex_; }
    World& world() const { return *world_; }
    bool live() const { return live_; }

    // A new active root object, or a child of parent (which must belong to this scene).
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }

    // An object by path of names from the roots ("Canvas/Panel/Title"); nullptr when absent.
    // Objects being destroyed are skipped.
    SceneObject* find(std::string_view path) const;

    // The first component of type T in hierarchy order, and all of them.
    template <class T>
    T* findComponent(bool includeInactive = false) const {
        for (auto& r : roots_)
            if (!r->isDestroying() && (includeInactive || r->activeInHierarchy()))
                if (T* t = r->template getComponentInChildren<T>(includeInactive))
                    return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& r : roots_)
            if (!r->isDestroying() && (includeInactive || r->activeInHierarchy()))
                for (T* t : r->template getComponentsInChildren<T>(includeInactive))
                    out.push_back(t);
        return out;
    }

private:
    friend class World;
    friend struct WorldAccess;
    friend class SceneObject;

    World* world_;
    std::string name_;
    std::string path_;
    int buildIndex_;
    bool live_ = false;
    std::vector<std::unique_ptr<SceneObject>> roots_;
};

} // namespace refit
