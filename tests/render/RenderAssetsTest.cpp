/*
 * Loads textures and materials through an AssetStore from files written to a temporary folder, and
 * checks both the values read and the errors raised. The fixture creates the folder with one small
 * PNG, and each test adds the files it needs before it makes a store on that root. Materials refer
 * to textures by their path relative to the root, so loading one also exercises texture loading.
 */
#include "support/TestWorld.h"

#include "platform/assets/AssetStore.h"
#include "platform/render/Material.h"
#include "platform/render/RegisterRender.h"
#include "platform/render/Texture.h"
#include "platform/render/ImageCodec.h"

#include <filesystem>
#include <fstream>

namespace refit::test {

namespace fs = std::filesystem;

// Material and texture files in an assets folder of their own.
class RenderAssetsTest : public ::testing::Test {
protected:
    RenderAssetsTest() {
        registerRender(TypeRegistry::instance());
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        root = fs::temp_directory_path() / ("refit-render-assets-" + std::to_string(::getpid()));
        // The folders must exist before write() is used, because an ofstream creates files but not
        // their directories.
        fs::create_directories(root / "textures");
        fs::create_directories(root / "materials");
        std::uint8_t px[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 128};
        writePng((root / "textures/four.png").string(), 2, 2, px);
    }
    // Runs after a failed ASSERT too, so no folder is left behind.
    ~RenderAssetsTest() override { fs::remove_all(root); }
    void write(const std::string& path, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // store reads it. An existing file is replaced.
        std::ofstream(root / path) << text;
    }
    fs::path root;
};

TEST_F(RenderAssetsTest, TexturesReadBackFromPngPixelForPixel) {
    AssetStore store(root);
    auto t = store.load<Texture>("textures/four.png");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->width(), 2);
    ASSERT_EQ(t->height(), 2);
    const auto& p = t->pixels();
    EXPECT_EQ(std::vector<int>(p.begin(), p.begin() + 4), (std::vector<int>{255, 0, 0, 255}));
    // Bytes 12 to 15 are the fourth pixel. Running to the end also fixes the size at 16 bytes, and
    // alpha 128 shows that partial transparency survives.
    EXPECT_EQ(std::vector<int>(p.begin() + 12, p.end()), (std::vector<int>{9, 9, 9, 128}));
}

TEST_F(RenderAssetsTest, MaterialsReadTheirShaderAndProperties) {
    write("materials/stone.mat.json", R"({"shader": "Refit/Outline", "name": "Stone",
        "renderQueue": 2100, "colors": {"_Color": [1, 0.5, 0, 1], "_Tint": "#00ff00"},
        "floats": {"_Outline": 0.1}, "vectors": {"_Dir": [1, 2, 3, 4]},
        "textures": {"_MainTex": "textures/four.png"}, "textureOffsets": {"_MainTex": [0.5, 0]},
        "textureScales": {"_MainTex": [2, 2]}})");
    AssetStore store(root);
    auto m = store.load<Material>("materials/stone.mat.json");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->shaderName(), "Refit/Outline");
    EXPECT_EQ(m->name(), "Stone");
    EXPECT_EQ(m->renderQueue(), 2100);
    EXPECT_EQ(m->color(), (Rgba{1, 0.5f, 0, 1}));
    // A colour written as six hex digits has no alpha and reads as opaque.
    EXPECT_EQ(m->color("_Tint"), (Rgba{0, 1, 0, 1}));
    EXPECT_FLOAT_EQ(m->getFloat("_Outline"), 0.1f);
    EXPECT_EQ(m->vector("_Dir"), Vec4(1, 2, 3, 4));
    // Compares pointers: the material must hold the very instance the store hands out for that
    // path.
    EXPECT_EQ(m->texture("_MainTex"), store.load<Texture>("textures/four.png"));
    EXPECT_EQ(m->textureOffset("_MainTex"), Vec2(0.5f, 0));
    EXPECT_EQ(m->textureScale("_MainTex"), Vec2(2, 2));
    // Shared: every reference to the file sees the same instance.
    EXPECT_EQ(store.load<Material>("materials/stone.mat.json"), m);
}

TEST_F(RenderAssetsTest, BrokenFilesNameTheFileAndThePlace) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"{", "materials/bad.mat.json: line 1, column 2: the file is not valid JSON"},
        {"[]", "materials/bad.mat.json: /: expected an object"},
        {R"({"colors": {}})", "materials/bad.mat.json: /shader: expected the name of a shader"},
        {R"({"shader": "Refit/Lit", "floats": {"_X": "wide"}})",
         "materials/bad.mat.json: /floats/_X:"},
        {R"({"shader": "Refit/Lit", "textures": {"_MainTex": "textures/none.png"}})",
         "materials/bad.mat.json: /textures/_MainTex:"},
        {R"({"shader": "Refit/Lit", "colors": {"_Color": [1, 2]}})",
         "materials/bad.mat.json: /colors/_Color:"},
        {R"({"shader": "Refit/Lit", "color": {}})",
         "materials/bad.mat.json: /color: unknown material key \"color\""},
    };
    for (const auto& c : cases) {
        write("materials/bad.mat.json", c.text);
        // Every case rewrites the same path, so a new store keeps a case independent of earlier
        // loads.
        AssetStore store(root);
        try {
            store.load<Material>("materials/bad.mat.json");
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const AssetError& e) {
            // Looks for a part of the text only: the messages that end in a colon fix the file and
            // the place but leave the wording after them free.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // The file exists but holds no image, so the error comes from decoding and not from a missing
    // file.
    write("textures/broken.png", "not a png");
    AssetStore store(root);
    EXPECT_THROW(store.load<Texture>("textures/broken.png"), AssetError);
}

} // namespace refit::test
