/*
 * Checks how a parsed glTF model turns into scene objects, both through a direct call of
 * instantiateModel and through the ModelInstance component. The fixture parses one small triangle
 * model from memory for each test; the scene tests go through SceneFile instead and name their
 * models by path. Together the tests cover the hierarchy that results, what the instances share
 * with the model, the order of instantiation among an object's components, cloning, and the errors
 * for a model that is absent.
 */
#include "platform/model/ModelInstance.h"

#include "model/GltfSamples.h"
#include "platform/assets/AssetStore.h"
#include "platform/model/GltfLoader.h"
#include "platform/model/RegisterModel.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneFile.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <functional>

namespace refit {

// Counts the renderers below its object when it is created and at its first frame, as the
// exploded view does when it collects the pieces.
class RendererCounter : public Component {
    REFIT_TYPE(RendererCounter, Component)

public:
    // -1 stands for a callback that has not run, which a count of zero could not tell apart from
    // an empty hierarchy.
    int atCreate = -1;
    int atFirstFrame = -1;
    // Runs while the object is being set up, so it counts only the pieces that another component
    // has put below the object by then.
    void onCreate() override {
        atCreate = static_cast<int>(sceneObject().getComponentsInChildren<MeshRenderer>().size());
    }
    void onFirstFrame() override {
        atFirstFrame =
            static_cast<int>(sceneObject().getComponentsInChildren<MeshRenderer>().size());
    }
};

// No field is offered to scene data, but the definition is still needed because REFIT_TYPE
// declares bind.
void RendererCounter::bind(TypeBuilder<RendererCounter>&) {}

namespace {

class ModelInstanceTest : public test::WorldTest {
protected:
    ModelInstanceTest() {
        // The registry is a singleton and this constructor runs for each test, so both
        // registrations are repeated and have to tolerate it.
        registerModel(TypeRegistry::instance());
        TypeRegistry::instance().add<RendererCounter>();
        std::string text = test::triangleGltf().dump();
        // The span only borrows the bytes of text, which lives until the constructor ends and so
        // outlasts the parse.
        triangle =
            GltfLoader::parse(std::span<const std::uint8_t>(
                                  reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                              "triangle");
    }

    // The path is a label here, since the content comes from the string; the fault test below
    // looks for it in the error message.
    Scene& loadText(const std::string& text) {
        return world->addScene(SceneFile::parse(*world, text, "scenes/test.json"),
                               LoadMode::Additive);
    }

    // A fresh model for each test, because gtest builds a new fixture every time; a test may
    // therefore change its materials and textures freely.
    std::shared_ptr<Model> triangle;
};

TEST_F(ModelInstanceTest, ObjectsMirrorTheNodesWithRenderersOnMeshNodes) {
    SceneObject& holder = createObject("Holder");
    // A child that is there beforehand shows that instantiating appends and neither replaces nor
    // reorders what the holder has.
    createObject("Sibling", &holder);
    // The result lists only the top-level objects, so one entry is expected although Root brings
    // children of its own.
    auto made = instantiateModel(*triangle, holder);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(holder.childCount(), 2u);
    SceneObject& root = holder.child(1); // after what was there
    EXPECT_EQ(made[0], &root);
    EXPECT_EQ(root.name(), "Root");
    EXPECT_EQ(root.localPosition(), Vec3(1, 2, 3));
    ASSERT_EQ(root.childCount(), 2u);
    SceneObject& tri = root.child(0);
    EXPECT_EQ(tri.name(), "Tri");
    EXPECT_EQ(root.child(1).name(), "Placed");
    EXPECT_EQ(tri.localScale(), Vec3(2));
    // Compared without a tolerance: the node's rotation has to be taken over unchanged.
    EXPECT_EQ(tri.localRotation(), triangle->node(1).rotation);
    EXPECT_FALSE(root.getComponent<MeshRenderer>());
    EXPECT_FALSE(root.child(1).getComponent<MeshFilter>());

    auto* filter = tri.getComponent<MeshFilter>();
    auto* renderer = tri.getComponent<MeshRenderer>();
    ASSERT_TRUE(filter && renderer);
    // Pointer equality on both: the object refers to the model's own mesh and material, not to
    // copies.
    EXPECT_EQ(filter->mesh, triangle->meshes[0].mesh);
    EXPECT_EQ(renderer->sharedMaterial(), triangle->materials[0]);
    // The world box of the triangle: rotated 90 degrees, doubled, moved by the root.
    Aabb box = renderer->worldBounds();
    // For corners (0, 0), (1, 0) and (0, 1), the quarter turn about z gives (0, 0), (0, 1) and
    // (-1, 0). Doubling them and adding the root's (1, 2) gives (1, 2), (1, 4) and (-1, 2), hence
    // x from -1 to 1 and y from 2 to 4.
    EXPECT_NEAR(box.min().x, -1.0f, 1e-5f);
    EXPECT_NEAR(box.max().x, 1.0f, 1e-5f);
    EXPECT_NEAR(box.min().y, 2.0f, 1e-5f);
    EXPECT_NEAR(box.max().y, 4.0f, 1e-5f);
    EXPECT_NEAR(box.center.z, 3.0f, 1e-5f);
}

TEST_F(ModelInstanceTest, ARenderersOwnMaterialLeavesTheSharedOneAlone) {
    SceneObject& a = createObject("A");
    SceneObject& b = createObject("B");
    instantiateModel(*triangle, a);
    instantiateModel(*triangle, b);
    // The first child is Root, and its first child is Tri, which carries the renderer.
    auto* ra = a.child(0).child(0).getComponent<MeshRenderer>();
    auto* rb = b.child(0).child(0).getComponent<MeshRenderer>();
    // Asking for material() gives this renderer a copy of its own, and later calls return that
    // same copy, whereas sharedMaterial() keeps naming the instance in the model.
    ra->material().setColor("_Color", Rgba{0, 1, 0, 1});
    EXPECT_EQ(ra->material().color(), (Rgba{0, 1, 0, 1}));
    EXPECT_EQ(triangle->materials[0]->color(), (Rgba{1, 0, 0, 0.5f}));
    EXPECT_EQ(rb->sharedMaterial(), triangle->materials[0]);
}

// The asset store keeps a model while any of its parts has a holder outside it, so that a later
// load gives the renderers' own instance back rather than a second copy of the meshes.
TEST_F(ModelInstanceTest, AModelsPartsAreInUseWhileSomethingOutsideItHoldsOne) {
    auto picture = std::make_shared<Texture>(1, 1);
    triangle->textures.push_back(picture);
    triangle->materials[0]->setTexture("_MainTex", picture);
    // The local pointer has to go first, or it would itself count as a holder outside the model.
    picture.reset();
    EXPECT_FALSE(triangle->partsInUse()) << "the model's own lists are no outside holders";
    // Returning shared_ptr<void> lets one table keep parts of different types alive.
    struct Case {
        const char* holder;
        std::function<std::shared_ptr<void>()> hold;
    };
    const Case cases[] = {
        {"a mesh", [&] { return std::shared_ptr<void>(triangle->meshes[0].mesh); }},
        {"a material", [&] { return std::shared_ptr<void>(triangle->materials[0]); }},
        {"a copy of a material, sharing its texture",
         [&] { return std::shared_ptr<void>(triangle->materials[0]->copy()); }},
        {"a texture", [&] { return std::shared_ptr<void>(triangle->textures[0]); }},
    };
    // Each holder is taken and let go alone, so a kind of part that partsInUse overlooked could
    // not hide behind another one.
    for (const Case& c : cases) {
        auto held = c.hold();
        EXPECT_TRUE(triangle->partsInUse()) << c.holder;
        held.reset();
        EXPECT_FALSE(triangle->partsInUse()) << c.holder << ", let go";
    }
    SceneObject& made = createObject("Made");
    instantiateModel(*triangle, made);
    EXPECT_TRUE(triangle->partsInUse()) << "objects made from the model";
    // Gives the renderer its own material copy, which shares the model's texture, so that the
    // destruction below has to release that reference too.
    made.child(0).child(0).getComponent<MeshRenderer>()->material();
    world->destroy(made);
    // Destroyed objects go with the frame, so their references are released only after a step.
    step();
    EXPECT_FALSE(triangle->partsInUse()) << "the objects made from the model are gone";
}

TEST_F(ModelInstanceTest, SceneDataInstantiatesBeforeTheObjectsOtherComponents) {
    Scene& s = loadText(R"({"objects": [{"name": "Exhibit", "position": [0, 1, 0], "components": [
        {"type": "ModelInstance", "model": "models/specimen.gltf"},
        {"type": "RendererCounter"}]}]})");
    SceneObject* exhibit = s.find("Exhibit");
    ASSERT_TRUE(exhibit);
    auto* counter = exhibit->getComponent<RendererCounter>();
    // The counter comes after ModelInstance in the scene data and finds all the pieces at creation
    // already. The same count at the first frame shows that none are added or lost in between.
    EXPECT_EQ(counter->atCreate, 103);
    step();
    EXPECT_EQ(counter->atFirstFrame, 103);

    SceneObject* piece = s.find("Exhibit/Specimen/Piece_050");
    ASSERT_TRUE(piece);
    auto model = world->assets().load<Model>("models/specimen.gltf");
    // The expected position is read from the model's node, so the check follows the asset if it
    // changes.
    EXPECT_EQ(piece->localPosition(), model->findNode("Piece_050")->translation);
    EXPECT_TRUE(exhibit->getComponent<ModelInstance>()->instantiated);
}

TEST_F(ModelInstanceTest, ACloneKeepsItsCopiedPiecesWithoutInstantiatingAgain) {
    SceneObject& holder = createObject("Holder");
    auto& instance = holder.addComponent<ModelInstance>();
    EXPECT_EQ(holder.childCount(), 0u); // added without a model: nothing yet
    instance.model = triangle;
    instance.instantiate();
    // The second call has to do nothing, otherwise the holder would have two children.
    instance.instantiate();
    EXPECT_EQ(holder.childCount(), 1u);
    SceneObject& copy = world->clone(holder);
    // The copy brings the pieces along as children; instantiating once more would make it two.
    EXPECT_EQ(copy.childCount(), 1u);
    EXPECT_EQ(copy.child(0).childCount(), 2u);
}

TEST_F(ModelInstanceTest, FaultsAreReportedWithWhatAndWhere) {
    SceneObject& holder = createObject("Holder");
    auto& instance = holder.addComponent<ModelInstance>();
    // A try block rather than EXPECT_THROW, because the kind and the message are checked as well;
    // the ADD_FAILURE is reached only when nothing is thrown.
    try {
        instance.instantiate();
        ADD_FAILURE() << "instantiated without a model";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NullReference);
        EXPECT_NE(std::string(e.what()).find("Holder"), std::string::npos) << e.what();
    }
    try {
        loadText(R"({"objects": [{"name": "Exhibit", "components": [
            {"type": "ModelInstance", "model": "models/none.gltf"}]}]})");
        ADD_FAILURE() << "loaded a scene with a missing model";
    } catch (const SceneLoadError& e) {
        EXPECT_NE(std::string(e.what()).find("scenes/test.json"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("models/none.gltf: cannot open the file"),
                  std::string::npos)
            << e.what();
    }
    // A load that fails must leave no half-built object in the world.
    EXPECT_FALSE(world->findObject("Exhibit"));
}

} // namespace
} // namespace refit
