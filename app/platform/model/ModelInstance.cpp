/*
 * Builds scene objects from a model's node tree, parents before children, and puts a component
 * around that so an object can carry a model. Both instantiateModel overloads walk the roots
 * through makeNode; ModelInstance calls the first from onCreate or on request, then replaces the
 * materials if it has one of its own.
 */
#include "platform/model/ModelInstance.h"

#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace refit {

namespace {

SceneObject& makeNode(const Model& model, int index, Scene& scene, SceneObject* parent) {
    const ModelNode& node = model.node(index);
    SceneObject& object = scene.createObject(node.name, parent);
    object.setLocalPosition(node.translation);
    object.setLocalRotation(node.rotation);
    object.setLocalScale(node.scale);
    if (node.mesh >= 0) {
        // A negative index means no mesh; one past the end goes to the same checked lookup that
        // Model::node uses.
        const ModelMesh& mesh = at(model.meshes, node.mesh, "model meshes");
        // The filter first, so that the renderer finds its mesh from its own onCreate on.
        object.addComponent<MeshFilter>().mesh = mesh.mesh;
        object.addComponent<MeshRenderer>().setSharedMaterials(mesh.materials);
    }
    // The loader refuses cycles and trees deeper than it allows, so this recursion is bounded.
    for (int child : node.children)
        makeNode(model, child, scene, &object);
    return object;
}

} // namespace

std::vector<SceneObject*> instantiateModel(const Model& model, SceneObject& parent) {
    std::vector<SceneObject*> made;
    for (int root : model.roots)
        made.push_back(&makeNode(model, root, *parent.scene(), &parent));
    return made;
}

std::vector<SceneObject*> instantiateModel(const Model& model, Scene& scene) {
    std::vector<SceneObject*> made;
    for (int root : model.roots)
        made.push_back(&makeNode(model, root, scene, nullptr));
    return made;
}

void ModelInstance::bind(TypeBuilder<ModelInstance>& t) {
    t.field("model", &ModelInstance::model)
        .field("material", &ModelInstance::material)
        .field("instantiated", &ModelInstance::instantiated)
        .op("Instantiate", &ModelInstance::instantiate);
}

void ModelInstance::instantiate() {
    if (instantiated)
        return;
    if (!model)
        throwNullReference("model of the ModelInstance on " + sceneObject().name());
    // Set before any object is made, so that a call arriving while they are being created returns
    // at the test above instead of building a second set.
    instantiated = true;
    std::vector<SceneObject*> made = instantiateModel(*model, sceneObject());
    if (!material)
        return;
    // Only the roots just made are searched, so renderers that were already under this object keep
    // their materials. The list is as long as the renderer's own: one with three slots gets the
    // same material three times.
    for (SceneObject* o : made)
        for (MeshRenderer* r : o->getComponentsInChildren<MeshRenderer>(true))
            r->setSharedMaterials(
                std::vector<std::shared_ptr<Material>>(r->sharedMaterials().size(), material));
}

void ModelInstance::onCreate() {
    // instantiate throws without a model; an empty one is allowed here, and instantiate can be
    // called once it is set.
    if (model)
        instantiate();
}

} // namespace refit
