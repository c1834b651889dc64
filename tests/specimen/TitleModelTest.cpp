/*
 * Tests the making of a lighter copy of a glTF model for a given size on screen. One small
 * specimen is generated into a temporary folder for the whole suite, and reduced copies are
 * written beside it. Both are loaded back through the asset store and compared in triangles,
 * nodes, bounds, materials and textures. A second test passes bad input and checks the error text
 * and that no output file appears.
 */
#include "specimen/TitleModel.h"

#include "platform/assets/AssetStore.h"
#include "platform/model/GltfLoader.h"
#include "specimen/SpecimenGenerator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace refit {
namespace {

namespace fs = std::filesystem;

// Three indices make one triangle. A mesh counts once here, however many nodes refer to it.
std::size_t triangles(const Model& m) {
    std::size_t n = 0;
    for (const auto& mesh : m.meshes)
        n += mesh.mesh->indices.size() / 3;
    return n;
}

// A small generated specimen (textured, two materials per piece, shared vertices) and its
// title models at a few screen sizes.
class TitleModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp replaces the trailing XXXXXX in place, so this has to be a writable string and
        // holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "refit-title-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = new fs::path(pattern);
        SpecimenOptions o;
        o.pieces = 8;
        o.seed = 3;
        o.resolution = 64;
        o.output = *dir_ / "full.gltf";
        generateSpecimen(o);
        store_ = new AssetStore(*dir_);
    }
    // The store goes before the folder it reads from, and the path object last because remove_all
    // still needs it.
    static void TearDownTestSuite() {
        delete store_;
        fs::remove_all(*dir_);
        delete dir_;
    }
    // The output lands beside the full model, so the same store can load it by its bare file name.
    static TitleModelSummary make(double pixels, const std::string& out) {
        TitleModelOptions o;
        o.input = *dir_ / "full.gltf";
        o.output = *dir_ / out;
        o.screenPixels = pixels;
        return makeTitleModel(o);
    }
    static fs::path* dir_;
    static AssetStore* store_;
};
// Static because gtest makes a new fixture object for each test; both stay null until the suite's
// set-up fills them.
fs::path* TitleModelTest::dir_ = nullptr;
AssetStore* TitleModelTest::store_ = nullptr;

TEST_F(TitleModelTest, FewerTrianglesAtSmallerSizesWithTheSameNodesBoundsAndTextures) {
    auto full = GltfLoader::load(*store_, "full.gltf");
    // Sizes run from large to small, so each triangle count may equal the one before it but not
    // exceed it.
    std::size_t previous = triangles(*full);
    for (double pixels : {2000.0, 240.0, 60.0}) {
        SCOPED_TRACE(pixels);
        std::string name = "title" + std::to_string(int(pixels)) + ".gltf";
        TitleModelSummary s = make(pixels, name);
        auto title = GltfLoader::load(*store_, name);
        // The summary is held against what the loader reads back from disk, so wrong counts and a
        // wrongly written file both show.
        EXPECT_EQ(s.trianglesBefore, triangles(*full));
        EXPECT_EQ(s.trianglesAfter, triangles(*title));
        EXPECT_LE(s.trianglesAfter, previous);
        // Strict even at 2000 pixels, where the triangle count is allowed to stay the same.
        EXPECT_LT(s.verticesAfter, s.verticesBefore);
        // After the last pass this holds the count for 60 pixels, which the check after the loop
        // compares with three quarters of the full count.
        previous = s.trianglesAfter;

        // Asserted, not just expected, because the loop uses one index for both node lists.
        ASSERT_EQ(title->nodes.size(), full->nodes.size());
        for (std::size_t n = 0; n < full->nodes.size(); ++n) {
            const ModelNode &a = full->nodes[n], &b = title->nodes[n];
            EXPECT_EQ(b.name, a.name);
            EXPECT_EQ(b.translation, a.translation);
            ASSERT_EQ(b.mesh, a.mesh);
            // A negative index marks a node without a mesh, which has no bounds or materials to
            // compare.
            if (a.mesh < 0)
                continue;
            const ModelMesh &ma = full->meshes[a.mesh], &mb = title->meshes[b.mesh];
            // The outline moves by no more than the tolerance: the same box, within it.
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(mb.mesh->bounds().min()[axis], ma.mesh->bounds().min()[axis],
                            s.tolerance);
                EXPECT_NEAR(mb.mesh->bounds().max()[axis], ma.mesh->bounds().max()[axis],
                            s.tolerance);
            }
            ASSERT_EQ(mb.materials.size(), ma.materials.size());
            for (std::size_t k = 0; k < ma.materials.size(); ++k)
                EXPECT_EQ(mb.materials[k]->name(), ma.materials[k]->name());
            // No piece, nor a piece's stone or cortex, simplified away.
            ASSERT_EQ(mb.mesh->subMeshes.size(), ma.mesh->subMeshes.size());
            // Compares whether a submesh has indices, not how many: the count may fall, but a
            // filled submesh must not become empty.
            for (std::size_t k = 0; k < ma.mesh->subMeshes.size(); ++k)
                EXPECT_EQ(mb.mesh->subMeshes[k].indexCount > 0,
                          ma.mesh->subMeshes[k].indexCount > 0);
        }
        ASSERT_EQ(title->textures.size(), full->textures.size());
        for (std::size_t t = 0; t < full->textures.size(); ++t)
            EXPECT_EQ(title->textures[t]->pixels(), full->textures[t]->pixels());
    }
    // Half a pixel at 60 pixels lets a small specimen lose most of its triangles.
    EXPECT_LT(previous, triangles(*full) * 3 / 4);
}

TEST_F(TitleModelTest, BadInputIsNamedAndNothingIsWritten) {
    // The text stops after its first key, so it is not complete JSON. The temporary stream closes
    // at the end of the statement, which puts the file on disk before it is read.
    std::ofstream(*dir_ / "broken.gltf") << "{ \"asset\": ";
    // One triangle, not indexed.
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // Nine floats of four bytes make the 36 bytes that the glTF text below declares.
    std::ofstream(*dir_ / "tri.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(corners), sizeof corners);
    std::ofstream(*dir_ / "unindexed.gltf") << R"({"asset": {"version": "2.0"},
        "buffers": [{"byteLength": 36, "uri": "tri.bin"}],
        "bufferViews": [{"buffer": 0, "byteLength": 36}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                       "min": [0, 0, 0], "max": [1, 1, 0]}],
        "meshes": [{"name": "Flake", "primitives": [{"attributes": {"POSITION": 0}}]}],
        "nodes": [{"mesh": 0}], "scenes": [{"nodes": [0]}]})";
    // The expected text is a fragment that the message must contain. The last case has a good
    // input file and fails on its size alone.
    struct Case {
        std::string input;
        double pixels;
        std::string expected;
    } cases[] = {
        {"missing.gltf", 240, "missing.gltf"},
        {"broken.gltf", 240, "broken.gltf"},
        {"unindexed.gltf", 240,
         "unindexed.gltf: mesh 0 \"Flake\" primitive 0: only indexed triangles"},
        {"full.gltf", 0, "screen size 0 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        TitleModelOptions o;
        o.input = *dir_ / c.input;
        o.output = *dir_ / "out.gltf";
        o.screenPixels = c.pixels;
        try {
            makeTitleModel(o);
            ADD_FAILURE() << "no error";
        } catch (const TitleModelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
        // All cases name the same output file, so one left behind would fail the following cases
        // as well.
        EXPECT_FALSE(fs::exists(o.output));
    }
}

} // namespace
} // namespace refit
