#pragma once
// Making scene objects of a model: one object per node (its name, local transform and child
// order), with a MeshFilter and a MeshRenderer where the node has a mesh. Renderers get the
// model's shared materials, so that material() on one gives that renderer its own copy.

#include "platform/model/Model.h"
#include "platform/render/Material.h"
#include "platform/scene/Component.h"

#include <memory>
#include <vector>

namespace refit {

class Scene;
class SceneObject;

// Creates the model's root nodes, with their subtrees, as the last children of parent (in the
// model's order) and returns the created roots.
std::vector<SceneObject*> instantiateModel(const Model& model, SceneObject& parent);
// The same, as new root objects of scene.
std::vector<SceneObject*> instantiateModel(const Model& model, Scene& scene);

// Instantiates `model` under its own object when it is created, so that other components of the
// object see the model's objects from their own onCreate on (after this one's) and at their first
// frame. Without a model it does nothing.
class ModelInstance : public Component {
    REFIT_TYPE(ModelInstance, Component)

public:
    std::shared_ptr<Model> model;
    // When set, every instantiated renderer shares this material instead of the model's own
    // (a see-through copy of the specimen, for instance).
    std::shared_ptr<Material> material;
    // Set once the model's objects are in place. A copy of the object (cloning) carries the
    // copied objects and this flag, so that it does not instantiate the model a second time.
    bool instantiated = false;

    // Instantiates the model now, unless done already. Throws NullReference without a model.
    void instantiate();

    void onCreate() override;
};

} // namespace refit
