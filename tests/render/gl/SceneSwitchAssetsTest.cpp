// What a scene switch leaves of the assets: what only the replaced scene used leaves the store and
// the device, what the new scene or a kept object uses stays the same instance, and going back
// reads it again and draws the same picture.

#include "support/TempProject.h"
#include "support/TestWorld.h"

#include "platform/Platform.h"
#include "platform/assets/AssetStore.h"
#include "platform/model/ModelInstance.h"
#include "platform/model/RegisterModel.h"
#include "platform/render/Camera.h"
#include "platform/render/FramePlan.h"
#include "platform/render/Graphics.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/RegisterRender.h"
#include "platform/render/RenderImage.h"
#include "platform/render/gl/GlDevice.h"
#include "platform/render/gl/GlRenderer.h"

#include <fmt/format.h>

#include <cstring>
#include <new>

namespace refit::test {
namespace {

namespace fs = std::filesystem;

// A triangle covering (x0, -1)..(x0 + 2, 1) in the model's space, its buffer beside it.
std::string triangleModel(TempProject& project, const std::string& name, float x0) {
    // The right angle is at (x0, -1). With x0 at -3, -1 and 1 the scene's three triangles stand
    // side by side, each in its own two units of x.
    float positions[] = {x0, -1, 0, x0 + 2, -1, 0, x0, 1, 0};
    // The fourth index is padding and is not drawn: the index accessor below counts 3. It brings
    // the buffer to 36 + 8 = 44 bytes, the byteLength the model states.
    std::uint16_t indices[] = {0, 2, 1, 0}; // front side towards a camera on -z
    std::string bin(sizeof positions + sizeof indices, '\0');
    std::memcpy(bin.data(), positions, sizeof positions);
    std::memcpy(bin.data() + sizeof positions, indices, sizeof indices);
    project.write("models/" + name + ".bin", bin);
    // Doubled braces come out of fmt as single ones. The sizes are tied to the arrays above: 3
    // corners of 3 floats make the 36 bytes at which the indices start, and 3 indices make 6. For
    // x0 = -3 the bounds read -3 to -1.
    project.write("models/" + name + ".gltf", fmt::format(R"({{
        "asset": {{"version": "2.0"}}, "scene": 0, "scenes": [{{"nodes": [0]}}],
        "nodes": [{{"name": "{0}", "mesh": 0}}],
        "meshes": [{{"primitives": [{{"attributes": {{"POSITION": 0}}, "indices": 1}}]}}],
        "accessors": [
            {{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
              "min": [{1}, -1, 0], "max": [{2}, 1, 0]}},
            {{"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}}],
        "bufferViews": [{{"buffer": 0, "byteOffset": 0, "byteLength": 36}},
                        {{"buffer": 0, "byteOffset": 36, "byteLength": 6}}],
        "buffers": [{{"byteLength": 44, "uri": "{0}.bin"}}]}})",
                                                          name, x0, x0 + 2));
    // The path is relative to the project, the form in which scenes name the model and
    // loadedPaths() lists it.
    return "models/" + name + ".gltf";
}

// Gives one entry for a scene's "objects" list. Both scenes build "Shared" from the same
// arguments, so they name the same model and material files.
std::string modelObject(const std::string& name, const std::string& model,
                        const std::string& material) {
    return fmt::format(R"({{"name": "{}", "components": [{{"type": "ModelInstance",
        "model": "{}", "material": "{}"}}]}})",
                       name, model, material);
}

// Writes a small project of two scenes to disk and opens it with a GL renderer. Scene 0 has the
// objects Only, Shared and Keeper, scene 1 just Shared; Keeper is carried over by a listener. So
// each model stands for one fate on a switch: dropped, used by both scenes, or held by a kept
// object.
class SceneSwitchAssetsTest : public ::testing::Test {
protected:
    SceneSwitchAssetsTest() {
        // The types come first because the scene texts name their components by type, such as
        // "Camera" and "ModelInstance".
        registerPlatform(TypeRegistry::instance());
        registerRender(TypeRegistry::instance());
        registerModel(TypeRegistry::instance());
        Log::instance().setEcho(false);
        Log::instance().clear();
        fs::copy(fs::path(assetsDir()) / "shaders", project.dir() / "shaders",
                 fs::copy_options::recursive);
        // A red picture only the first scene's material uses.
        std::vector<std::uint8_t> red(4 * 4 * 4);
        // The vector starts zeroed, so only red and alpha need setting.
        for (std::size_t i = 0; i < red.size(); i += 4)
            red[i] = 255, red[i + 3] = 255;
        project.write("pictures/red.png", encodePng(4, 4, 4, red.data()));
        project.write("materials/red.json",
                      R"({"shader": "Refit/Unlit", "textures": {"_MainTex": "pictures/red.png"}})");
        project.write("materials/green.json",
                      R"({"shader": "Refit/Unlit", "colors": {"_Color": [0, 1, 0, 1]}})");
        project.write("materials/blue.json",
                      R"({"shader": "Refit/Unlit", "colors": {"_Color": [0, 0, 1, 1]}})");
        // The black background has no red in it, so a red pixel in the picture can only come from
        // the Only triangle.
        std::string camera = R"({"name": "Main Camera", "position": [0, 0, -5],
            "components": [{"type": "Camera", "clearFlags": "SolidColor",
                            "backgroundColor": [0, 0, 0, 1], "isMain": true}]})";
        std::string only = triangleModel(project, "only", -3);
        std::string shared = triangleModel(project, "shared", -1);
        std::string kept = triangleModel(project, "kept", 1);
        // The order here gives the build indices that show() takes: 0 for the scene with all three
        // models, 1 for the one with Shared alone.
        project.open({
            fmt::format(R"({{"objects": [{}, {}, {}, {}]}})", camera,
                        modelObject("Only", only, "materials/red.json"),
                        modelObject("Shared", shared, "materials/green.json"),
                        modelObject("Keeper", kept, "materials/blue.json")),
            fmt::format(R"({{"objects": [{}, {}]}})", camera,
                        modelObject("Shared", shared, "materials/green.json")),
        });
        // Runs at each scene load. Scene 1 does not list a Keeper, so there the object is found
        // only if it was carried over; the null check covers a load without one.
        world().sceneLoaded.add([this](Scene&, LoadMode) {
            if (SceneObject* keeper = world().findObject("Keeper"))
                world().keepAcrossLoads(*keeper);
        });
        // The test's pixel index counts on this width of 64.
        Graphics::of(world()).setScreenSize(64, 48);
        renderer = &GlRenderer::install(world());
    }

    World& world() { return *project.world; }
    // Gives null when no such object exists; an object that does exist must have a ModelInstance.
    // The caller gets a share in the model, so a test that waits for a model to go may keep only a
    // weak_ptr to it.
    std::shared_ptr<Model> model(const std::string& object) {
        SceneObject* o = world().findObject(object);
        return o ? o->getComponent<ModelInstance>()->model : nullptr;
    }
    // The scene loaded, two frames drawn, the second one's picture.
    Texture show(int buildIndex) {
        // The picture is returned by value, so the one from the first visit is still there to
        // compare after later switches.
        world().loadScene(buildIndex);
        world().step(1.0f / 60);
        world().step(1.0f / 60);
        return renderer->readPixels();
    }
    // The shaders are left out so that the expected lists name just the scenes' own models and
    // materials.
    std::vector<std::string> loadedBesidesShaders() const {
        std::vector<std::string> paths;
        for (const std::string& p : project.world->assets().loadedPaths())
            if (!p.starts_with("shaders/"))
                paths.push_back(p);
        return paths;
    }

    TempProject project;
    GlRenderer* renderer = nullptr;
};

TEST_F(SceneSwitchAssetsTest, WhatOnlyTheReplacedSceneUsedGoesAndComesBackTheSame) {
    GlDevice& device = GlDevice::instance();
    Texture first = show(0);
    // Row 24, column 8 of the 64x48 picture, four bytes to a pixel: left of the centre, where
    // Only's triangle lies.
    ASSERT_EQ(first.pixels()[(24 * 64 + 8) * 4], 255) << "the red triangle is drawn";
    // Weak pointers watch what should go without keeping it alive; the shares taken by lock() and
    // load() on the next lines end with their statements.
    std::weak_ptr<Model> only = model("Only");
    std::weak_ptr<Mesh> onlyMesh = only.lock()->meshes.at(0).mesh;
    std::weak_ptr<Texture> red =
        world().assets().load<Material>("materials/red.json")->texture("_MainTex");
    // These two are held for real. While the old model lives no other can have its address, so
    // equal pointers below mean the same instance.
    std::shared_ptr<Model> shared = model("Shared"), kept = model("Keeper");
    // Counted with scene 0 on show, as the base for both switches: one less of each in scene 1,
    // the same again after going back.
    const std::size_t meshes = device.meshCount(), textures = device.textureCount();

    show(1);
    // The blue material and the kept model are not in scene 1's text; they stay because Keeper
    // uses them.
    EXPECT_EQ(loadedBesidesShaders(),
              (std::vector<std::string>{"materials/blue.json", "materials/green.json",
                                        "models/kept.gltf", "models/shared.gltf"}));
    EXPECT_TRUE(only.expired());
    EXPECT_TRUE(red.expired());
    EXPECT_EQ(model("Shared"), shared) << "the new scene's model is the one loaded before";
    EXPECT_EQ(model("Keeper"), kept) << "the kept object's model is the one loaded before";
    EXPECT_EQ(device.meshCount(), meshes - 1) << "the first scene's own mesh is still held";
    EXPECT_EQ(device.textureCount(), textures - 1) << "the red picture is still held";

    Texture again = show(0);
    // A weak_ptr does not come back to life when the file is read again, so the Only model found
    // next has a new mesh.
    EXPECT_TRUE(onlyMesh.expired());
    EXPECT_NE(model("Only"), nullptr);
    EXPECT_EQ(model("Shared"), shared);
    EXPECT_TRUE(again.pixels() == first.pixels()) << "the model read again draws differently";
    // Back at the first counts: a round trip adds nothing to what the device holds.
    EXPECT_EQ(device.meshCount(), meshes);
    EXPECT_EQ(device.textureCount(), textures);
}

// A texture drawn as a copy source is known to the device by its address and version only: a new
// texture made where a freed one lay, of the same size and filled the same number of times, must
// still be uploaded as itself.
TEST_F(SceneSwitchAssetsTest, ANewTextureAtAFreedOnesAddressIsNotTakenForIt) {
    GlDevice& device = GlDevice::instance();
    RenderImage target(RenderImageDesc{4, 4, 0});
    // Building both textures in this one buffer makes them share an address for certain, where the
    // heap would do so only by chance.
    alignas(Texture) unsigned char storage[sizeof(Texture)];
    auto copyOf = [&](std::uint8_t r, std::uint8_t g) {
        auto* t = new (storage) Texture(4, 4);
        // One edit for each texture, so their versions match as well as their addresses and sizes.
        auto& px = t->editPixels();
        for (std::size_t i = 0; i < px.size(); i += 4)
            px[i] = r, px[i + 1] = g, px[i + 2] = 0, px[i + 3] = 255;
        FramePlan plan;
        RenderPass pass;
        pass.target = &target;
        pass.width = pass.height = 4;
        plan::Blit blit;
        blit.source = t;
        pass.ops.emplace_back(std::move(blit));
        plan.passes.push_back(std::move(pass));
        device.execute(plan);
        std::vector<std::uint8_t> out = device.readPixels(target);
        // Placement new has no matching delete, so the destructor is called by hand. It comes
        // after the drawing and the read-back, since the plan refers to the texture by pointer.
        t->~Texture();
        return std::vector<std::uint8_t>(out.begin(), out.begin() + 4);
    };
    EXPECT_EQ(copyOf(255, 0), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    // Red here would mean that the device drew the first texture's storage for the second.
    EXPECT_EQ(copyOf(0, 255), (std::vector<std::uint8_t>{0, 255, 0, 255}));
}

} // namespace
} // namespace refit::test
