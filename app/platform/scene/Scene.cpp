/*
 * Builds and searches a scene's object tree, in which the scene owns the roots and parents own
 * their children.
 */
#include "platform/scene/Scene.h"

#include "platform/scene/World.h"

namespace refit {

Scene::Scene(World& world, std::string name, std::string path, int buildIndex)
    : world_(&world), name_(std::move(name)), path_(std::move(path)), buildIndex_(buildIndex) {}

Scene::~Scene() {
    roots_.clear();
}

SceneObject& Scene::createObject(std::string name, SceneObject* parent) {
    auto object = std::make_unique<SceneObject>(std::move(name));
    // Stays valid after the moves below, which hand over ownership without relocating the object.
    SceneObject& ref = *object;
    ref.scene_ = this;
    if (parent) {
        ref.parent_ = parent;
        // Under an inactive parent the new object starts inactive too.
        ref.activeInHierarchy_ = parent->activeInHierarchy();
        parent->children_.push_back(std::move(object));
    } else {
        roots_.push_back(std::move(object));
    }
    return ref;
}

SceneObject* Scene::find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (auto& r : roots_) {
        if (r->isDestroying() || r->name() != head)
            continue;
        if (slash == std::string_view::npos)
            return r.get();
        // Root names may repeat: if the first "A" holds no "B", "A/B" is tried under the next "A".
        if (auto* found = r->find(path.substr(slash + 1)))
            return found;
    }
    return nullptr;
}

} // namespace refit
