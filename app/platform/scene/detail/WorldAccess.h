#pragma once
// The world's access to the private parts of objects and scenes (their lists of children and
// roots, flags), shared by the files that implement World.

#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

#include <memory>
#include <vector>

namespace refit {

struct WorldAccess {
    static void setActiveInHierarchy(SceneObject& o, bool v) { o.activeInHierarchy_ = v; }
    static std::vector<std::unique_ptr<SceneObject>>& children(SceneObject& o) {
        return o.children_;
    }
    static std::vector<std::unique_ptr<SceneObject>>& roots(Scene& s) { return s.roots_; }
    static void setParentRaw(SceneObject& o, SceneObject* p) { o.parent_ = p; }
    static void setScene(SceneObject& o, Scene* s) { o.setSceneRecursive(s); }
    static void markDestroying(EngineObject& o) { o.markDestroying(); }
};

} // namespace refit
