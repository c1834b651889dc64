/*
 * Checks what GltfLoader makes of glTF text, binary containers and damaged files, using a small
 * sample that the tests edit as JSON. The fixture gives each test a temporary assets folder, and
 * write() puts bytes there through the same AssetStore that the loader reads from. load() serves
 * files expected to work, and failure() turns the AssetError of a refused file into text that can
 * be compared. One larger test loads each case from two spellings of the same JSON and demands
 * equal models or equal messages. The log is shared by the whole process, so the fixture empties
 * it before and after each test.
 */
#include "platform/model/GltfLoader.h"

#include "model/GltfSamples.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/model/RegisterModel.h"
#include "platform/render/ImageCodec.h"
#include "platform/scene/Reflection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

namespace refit {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// An assets folder of its own, with models/ inside and one file beside (outside) it.
class GltfLoaderTest : public ::testing::Test {
protected:
    GltfLoaderTest() {
        // mkdtemp() overwrites the XXXXXX in place, so the pattern must be a writable string and
        // holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "refit-gltf-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        top_ = pattern;
        fs::create_directories(top_ / "assets" / "models");
        // The store is rooted one level below top_, which leaves room for files that exist on disk
        // but lie outside the assets folder.
        store_ = std::make_unique<AssetStore>(top_ / "assets");
        registerModel(TypeRegistry::instance());
        Log::instance().setEcho(false);
        Log::instance().clear();
    }
    ~GltfLoaderTest() override {
        fs::remove_all(top_);
        Log::instance().clear();
    }

    void write(const std::string& assetPath, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a loader opens it. Binary mode keeps the bytes of .glb and .bin files unchanged.
        std::ofstream(store_->resolve(assetPath), std::ios::binary) << bytes;
    }
    std::shared_ptr<Model> load(const std::string& assetPath, const json& gltf) {
        write(assetPath, gltf.dump());
        return GltfLoader::load(*store_, assetPath);
    }
    // The message of the AssetError that loading gives, or "" when it loads.
    std::string failure(const std::string& assetPath) {
        // Only AssetError is caught. An exception of another type escapes and fails the test,
        // which holds the loader to one error type for bad files.
        try {
            GltfLoader::load(*store_, assetPath);
        } catch (const AssetError& e) {
            return e.what();
        }
        return "";
    }

    fs::path top_;
    std::unique_ptr<AssetStore> store_;
};

// Compares by component with a tolerance, since rotated vectors and decomposed matrices carry
// rounding errors.
void expectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST_F(GltfLoaderTest, ReadsTheNodeTreeWithTransformsMeshesAndMaterials) {
    auto m = load("models/tri.gltf", test::triangleGltf());
    // Only node 0 is a root. The other two nodes are reached through its children, by index into
    // the model's nodes.
    ASSERT_EQ(m->roots, std::vector<int>{0});
    const ModelNode& root = m->node(0);
    EXPECT_EQ(root.name, "Root");
    expectNear(root.translation, {1, 2, 3});
    ASSERT_EQ(root.children, (std::vector<int>{1, 2}));

    const ModelNode& tri = m->node(1);
    EXPECT_EQ(tri.name, "Tri");
    expectNear(tri.scale, {2, 2, 2});
    expectNear(tri.rotation * Vec3(1, 0, 0), {0, 1, 0}); // 90 degrees about z
    const ModelNode& placed = m->node(2);
    // This node is given as a matrix, so translation, rotation and scale must be recovered by
    // taking the matrix apart.
    expectNear(placed.translation, {4, 5, 6});
    expectNear(placed.scale, {3, 3, 3});
    // A quaternion and its negative are the same rotation, so "no rotation" may come out with w as
    // 1 or -1.
    EXPECT_NEAR(std::abs(placed.rotation.w), 1.0f, 1e-6f);
    // -1 stands for a node without a mesh, since 0 is a valid mesh index.
    EXPECT_EQ(placed.mesh, -1);

    ASSERT_EQ(tri.mesh, 0);
    const Mesh& mesh = *m->meshes.at(0).mesh;
    EXPECT_EQ(mesh.name, "Triangle");
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2}));
    ASSERT_EQ(mesh.normals.size(), 3u);
    for (const Vec3& n : mesh.normals) // computed: the file has none
        expectNear(n, {0, 0, 1});
    EXPECT_EQ(mesh.uvs.size(), 3u);
    // The bounds follow from the positions: the largest x and the largest y come from different
    // vertices, (1,0,0) and (0,1,0).
    expectNear(mesh.bounds().max(), {1, 1, 0});

    ASSERT_EQ(m->meshes[0].materials.size(), 1u);
    const Material& red = *m->meshes[0].materials[0];
    EXPECT_EQ(red.shaderName(), "Refit/Lit");
    EXPECT_EQ(red.name(), "Red");
    EXPECT_EQ(red.color("_Color"), (Rgba{1, 0, 0, 0.5f}));
    EXPECT_FALSE(red.texture("_MainTex"));
    EXPECT_EQ(m->meshes[0].materials[0], m->materials.at(0)); // shared, not copied
}

TEST_F(GltfLoaderTest, TakesTheBaseColourTextureAndPrimitivesWithoutMaterial) {
    json g = test::triangleGltf();
    g["images"] = {{{"uri", "data:image/png;base64," + test::twoPixelPngBase64()}}};
    g["textures"] = {{{"source", 0}}};
    g["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", 0}};
    // A second primitive over the same vertices, with normals and no material.
    g["meshes"][0]["primitives"].push_back({{"attributes", {{"POSITION", 0}}}});
    auto m = load("models/tex.gltf", g);
    // Both primitives end up in one mesh as two submeshes, and the materials list runs parallel to
    // them: materials[1] belongs to subMesh(1).
    const Mesh& mesh = *m->meshes.at(0).mesh;
    ASSERT_EQ(mesh.subMeshCount(), 2u);
    EXPECT_EQ(mesh.subMesh(1).firstIndex, 3u);
    // The second primitive has no index accessor, so the loader must number its three vertices
    // itself. They become 3, 4 and 5 because the first primitive's vertices occupy 0 to 2.
    EXPECT_EQ(mesh.subMesh(1).indexCount, 3u);
    EXPECT_EQ(mesh.positions.size(), 6u);
    EXPECT_EQ(mesh.indices[3], 3u); // the second primitive's vertices follow the first's
    ASSERT_EQ(m->meshes[0].materials.size(), 2u);
    // A primitive that names no material still gets one, plain white, so the list has no gap.
    EXPECT_EQ(m->meshes[0].materials[1]->color("_Color"), (Rgba{1, 1, 1, 1}));

    auto texture = m->meshes[0].materials[0]->texture("_MainTex");
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->width(), 2);
    ASSERT_EQ(texture->height(), 1);
    // Four bytes per pixel, in the order red, green, blue, alpha. The 128 shows that alpha
    // survives decoding unscaled.
    EXPECT_EQ(texture->pixels(), (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 128}));
}

TEST_F(GltfLoaderTest, ReadsBinaryFilesAndBuffersBesideTheFile) {
    json g = test::triangleGltf();
    // In a binary container, a first buffer without a uri means the container's own binary chunk.
    g["buffers"][0].erase("uri");
    write("models/tri.glb", test::glb(g, test::triangleBuffer()));
    auto fromGlb = GltfLoader::load(*store_, "models/tri.glb");
    EXPECT_EQ(fromGlb->meshes.at(0).mesh->positions.size(), 3u);

    auto bin = test::triangleBuffer();
    write("models/tri.bin", std::string(bin.begin(), bin.end()));
    // The uri is relative to the folder of the .gltf file, not to the assets root, so "tri.bin" is
    // found in models/.
    g["buffers"][0]["uri"] = "tri.bin";
    auto beside = load("models/beside.gltf", g);
    expectNear(beside->meshes.at(0).mesh->positions.at(1), {1, 0, 0});
}

TEST_F(GltfLoaderTest, IsTheAssetStoresLoaderForModels) {
    write("models/tri.gltf", test::triangleGltf().dump());
    auto a = store_->load<Model>("models/tri.gltf");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->assetPath(), "models/tri.gltf");
    // The two spellings must lead to one cache entry, so the path has to be normalized before the
    // lookup. The pointer a keeps the first model alive meanwhile.
    EXPECT_EQ(store_->load<Model>("models/./tri.gltf"), a); // one shared instance
}

TEST_F(GltfLoaderTest, BrokenFilesGiveAnErrorNamingTheFileAndTheFault) {
    // An empty message matches any text, because find("") succeeds at 0. Those cases check only
    // that the error starts with the file's path.
    struct Case {
        const char* name;
        std::function<std::string()> file; // the bytes of models/bad.gltf
        const char* message;
    };
    // Wraps an edit into a function that builds a fresh sample when called, so no case sees the
    // damage done by another.
    auto edited = [](std::function<void(json&)> edit) {
        return [edit] {
            json g = test::triangleGltf();
            edit(g);
            return g.dump();
        };
    };
    // Most cases change one number of the 42-byte sample. A count of 100 needs 100 * 12 = 1200
    // bytes from a 36-byte view; a view moved to offset 40 ends at 40 + 6 = 46; a count of 2
    // leaves vertices 0 and 1 while the indices still name 2.
    std::vector<Case> cases = {
        {"not JSON", [] { return std::string("{ \"asset\": "); }, ""},
        {"empty file", [] { return std::string(); }, "the file is empty"},
        {"no version", edited([](json& g) { g.erase("asset"); }), ""},
        {"accessor out of range",
         edited([](json& g) { g["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 7; }),
         "POSITION: accessor 7 does not exist"},
        {"too many elements", edited([](json& g) { g["accessors"][0]["count"] = 100; }),
         "do not fit in buffer view 0"},
        {"view outside the buffer", edited([](json& g) { g["bufferViews"][1]["byteOffset"] = 40; }),
         "lies outside its buffer"},
        {"index past the vertices", edited([](json& g) { g["accessors"][0]["count"] = 2; }),
         "index 2 is outside the 2 vertices"},
        {"positions as integers",
         edited([](json& g) { g["accessors"][0]["componentType"] = 5123; }), "expected floats"},
        {"two parents", edited([](json& g) {
             // Listing the same child twice under one node already counts as two parents.
             g["nodes"][0]["children"] = {1, 1};
         }),
         "node 1 is given more than one parent"},
        {"a cycle through the scene's node",
         edited([](json& g) { g["nodes"][1]["children"] = {0}; }), "is the child of node"},
        {"missing mesh", edited([](json& g) { g["nodes"][1]["mesh"] = 5; }),
         "mesh 5 does not exist"},
        {"missing material",
         edited([](json& g) { g["meshes"][0]["primitives"][0]["material"] = 3; }),
         "material 3 does not exist"},
        {"zero rotation", edited([](json& g) {
             // A quaternion of length zero cannot be normalized into a rotation, so it is refused
             // rather than repaired.
             g["nodes"][1]["rotation"] = {0, 0, 0, 0};
         }),
         "rotation is not a unit quaternion"},
        {"broken image", edited([](json& g) {
             // No texture refers to this image, yet the load must fail: images are decoded whether
             // or not they are used.
             g["images"] = {{{"uri", "data:image/png;base64,iVBORw0KGgoAAAA"}}};
         }),
         "cannot decode the image"},
        {"image past the pixel limit", edited([](json& g) {
             // These few bytes cannot hold 81 million pixels, so the refusal has to come from the
             // stated size, ahead of decoding any pixels.
             g["images"] = {
                 {{"uri", "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAIygAACMoCAYAAABt1XK6"}}};
         }),
         "image 0: 9000x9000 pixels is too large"},
        {"buffer outside the assets folder",
         edited([](json& g) { g["buffers"][0]["uri"] = "../../outside.bin"; }), "outside.bin"},
        {"deeply nested extras",
         [] {
             // The brackets are balanced, so this is valid JSON, and only the depth limit can
             // refuse it. The limit has to act before any recursive parsing, which could exhaust
             // the stack at 100000 levels.
             return R"({"asset": {"version": "2.0"}, "extras": )" + std::string(100000, '[') +
                    std::string(100000, ']') + "}";
         },
         "the JSON nests deeper than 256 levels"},
        {"cut-short binary header", [] { return std::string("glTF\2\0", 6); }, "cut short"},
        {"binary chunk past the end",
         [] {
             // Dropping 8 bytes leaves the lengths written in the container larger than what is
             // there. The path still ends in .gltf, so the content has to show that the file is
             // binary.
             std::string b = test::glb(test::triangleGltf(), test::triangleBuffer());
             return b.substr(0, b.size() - 8);
         },
         "length of"},
    };
    // The file a buffer could reach by leaving the assets folder.
    auto bin = test::triangleBuffer();
    // The file exists and holds a valid buffer, so the buffer case fails because of where the file
    // lies, not because it is absent. From models/, "../../" leads to top_.
    std::ofstream(top_ / "outside.bin", std::ios::binary) << std::string(bin.begin(), bin.end());

    for (const Case& c : cases) {
        write("models/bad.gltf", c.file());
        std::string message = failure("models/bad.gltf");
        // rfind() with position 0 tests for a prefix: the message must begin with the asset path.
        EXPECT_EQ(message.rfind("models/bad.gltf: ", 0), 0u) << c.name << ": " << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
    }
    EXPECT_EQ(failure("models/none.gltf"), "models/none.gltf: cannot open the file");
    EXPECT_THROW(GltfLoader::load(*store_, "../outside.bin"), AssetError);
}

// An embedded buffer is decoded by the loader itself unless the file is out of the ordinary;
// either way the model, or the error, is what tinygltf's own reading gives. A "\/" in the data
// URI's type reads the same to JSON but keeps the file on tinygltf's reading: the reference.
TEST_F(GltfLoaderTest, EmbeddedBuffersReadAsTinygltfReadsThem) {
    // loads states whether the file is accepted at all; the comparison with the reference is made
    // either way.
    struct Case {
        const char* name;
        std::function<std::string()> file;
        bool loads;
    };
    auto edited = [](std::function<void(json&)> edit) {
        return [edit] {
            json g = test::triangleGltf();
            edit(g);
            return g.dump();
        };
    };
    // The sample has 42 bytes, a multiple of 3, and so encodes without padding. One extra byte
    // gives 43 and "==", two give 44 and a single "=".
    auto withTail = [](std::size_t extra) {
        return [extra](json& g) {
            auto bin = test::triangleBuffer();
            bin.resize(bin.size() + extra, 7);
            g["buffers"][0] = {
                {"byteLength", bin.size()},
                {"uri", "data:application/octet-stream;base64," + test::base64(bin)}};
        };
    };
    // An image file in the buffer after the triangle, for images to read through a bufferView.
    auto withImage = [](std::string file) {
        return [file](json& g) {
            auto bin = test::triangleBuffer();
            // Pads the 42 bytes to 44 so that the image starts on a multiple of four. The new view
            // is number 2, after the positions and the indices, and its offset must be taken
            // before the image is appended.
            bin.resize(44, 0);
            g["bufferViews"].push_back(
                {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", file.size()}});
            bin.insert(bin.end(), file.begin(), file.end());
            g["images"] = {{{"bufferView", 2}, {"mimeType", "image/png"}}};
            g["buffers"][0] = {
                {"byteLength", bin.size()},
                {"uri", "data:application/octet-stream;base64," + test::base64(bin)}};
        };
    };
    std::vector<std::uint8_t> pixels(5 * 3 * 4);
    // 37 is odd, so all 60 bytes differ modulo 256, and a swapped channel, pixel or row shows up
    // in the comparison.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 37);
    const std::string png = encodePng(5, 3, 4, pixels.data());
    // Returns a reference into the document, so an edit through it changes the JSON itself.
    auto uri = [](json& g) -> std::string& {
        return g["buffers"][0]["uri"].get_ref<std::string&>();
    };
    // The two cases that write to uri(g)[50] hit the encoded data, as the prefix up to the comma
    // is 37 characters long. Both wrong byte lengths, 45 and 40 against 42 real bytes, must fail:
    // the length has to match exactly.
    const std::vector<Case> cases = {
        {"as written", edited([](json&) {}), true},
        {"one padding character", edited(withTail(2)), true},
        {"two padding characters", edited(withTail(1)), true},
        {"the gltf-buffer type", edited([&](json& g) {
             uri(g).replace(0, std::string("data:application/octet-stream").size(),
                            "data:application/gltf-buffer");
         }),
         true},
        {"a second buffer, embedded too",
         edited([](json& g) { g["buffers"].push_back(g["buffers"][0]); }), true},
        {"a character outside base64", edited([&](json& g) { uri(g)[50] = '*'; }), false},
        {"padding in the middle", edited([&](json& g) { uri(g)[50] = '='; }), false},
        {"a byte length beyond the data",
         edited([](json& g) { g["buffers"][0]["byteLength"] = 45; }), false},
        {"a byte length short of the data",
         edited([](json& g) { g["buffers"][0]["byteLength"] = 40; }), false},
        {"no byte length", edited([](json& g) { g["buffers"][0].erase("byteLength"); }), false},
        {"a second buffer without a uri", edited([](json& g) {
             g["buffers"].push_back({{"byteLength", 4}});
         }),
         false},
        // Images in the buffer are decoded ahead, while the rest is read: the same pictures,
        // the same errors.
        {"an image in the buffer", edited(withImage(png)), true},
        {"an image in the buffer that does not decode",
         edited(withImage(png.substr(0, png.size() / 2))), false},
        {"an image whose bufferView is not there", edited([&](json& g) {
             // Applies the image edit first, then points the image at view 7, where only views 0
             // to 2 exist.
             withImage(png)(g);
             g["images"][0]["bufferView"] = 7;
         }),
         false},
        {"the buffers given twice",
         [] {
             // Puts an empty "buffers" ahead of the full one. The file loads because the later of
             // two equal keys counts, so a shortcut that trusts the first would differ.
             std::string text = test::triangleGltf().dump();
             return "{\"buffers\": []," + text.substr(1);
         },
         true},
        {"a syntax error ahead of the buffer",
         [] {
             // Keys come out in order: accessors, asset, bufferViews, buffers.
             std::string text = test::triangleGltf().dump();
             // Turns the start of the accessors array into "[,", so parsing fails before it gets
             // to the buffer.
             return text.insert(text.find('[') + 1, ",");
         },
         false},
    };
    for (const Case& c : cases) {
        const std::string text = c.file();
        std::string reference = text;
        const std::string type = "data:application/";
        // Escapes the slash in every data URI, not just the first, since a case may have two
        // buffers. An escaped URI no longer matches the search, so the loop comes to an end.
        for (std::size_t at = 0; (at = reference.find(type, at)) != std::string::npos;)
            at = reference.replace(at, type.size(), "data:application\\/").find(type, at + 1);
        // Without a difference, both files would take the same route and the comparison would
        // prove nothing.
        ASSERT_NE(reference, text) << c.name;
        write("models/quick.gltf", text);
        write("models/reference.gltf", reference);
        std::string quick = failure("models/quick.gltf");
        std::string slow = failure("models/reference.gltf");
        EXPECT_EQ(quick.empty(), c.loads) << c.name << ": " << quick;
        if (!c.loads) {
            // These asserts also guard the substr() calls below, which throw when the offset lies
            // beyond the end of the string.
            ASSERT_EQ(quick.rfind("models/quick.gltf: ", 0), 0u) << c.name;
            ASSERT_EQ(slow.rfind("models/reference.gltf: ", 0), 0u) << c.name;
            // Cuts off the differing file names: "models/quick.gltf: " is 19 characters long,
            // "models/reference.gltf: " is 23.
            EXPECT_EQ(quick.substr(19), slow.substr(23)) << c.name;
            continue;
        }
        EXPECT_EQ(slow, "") << c.name;
        auto a = GltfLoader::load(*store_, "models/quick.gltf");
        auto b = GltfLoader::load(*store_, "models/reference.gltf");
        ASSERT_EQ(a->meshes.size(), b->meshes.size()) << c.name;
        const Mesh& ma = *a->meshes.at(0).mesh;
        const Mesh& mb = *b->meshes.at(0).mesh;
        EXPECT_EQ(ma.indices, mb.indices) << c.name;
        ASSERT_EQ(ma.positions.size(), 3u) << c.name;
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(ma.positions[i], mb.positions[i]) << c.name;
        // The image cases declare images but no textures, so the model's textures list has to
        // follow the images.
        ASSERT_EQ(a->textures.size(), b->textures.size()) << c.name;
        for (std::size_t i = 0; i < a->textures.size(); ++i)
            EXPECT_EQ(a->textures[i]->pixels(), b->textures[i]->pixels()) << c.name;
        // Two readings could agree and both be wrong, so this case is also held against the
        // original pixels. The std::string makes the comparison one of text instead of pointers.
        if (c.name == std::string("an image in the buffer")) {
            EXPECT_EQ(a->textures.at(0)->pixels(), pixels);
        }
    }
}

// The nesting limit counts brackets outside strings only, whatever escapes a string holds.
TEST_F(GltfLoaderTest, BracketsInsideStringsAreNoNesting) {
    json g = test::triangleGltf();
    const std::string deep(300, '[');
    // Each value holds 300 brackets, more than the limit. The backslashes and quotes around them
    // catch a scan that misjudges where a string ends, such as taking the closing quote after an
    // escaped backslash for an escaped quote.
    g["extras"] = {{"a", "\\" + deep}, {"b", "\"" + deep + "\\\\"}, {"c", "\\\"" + deep}};
    EXPECT_EQ(load("models/strings.gltf", g)->meshes.size(), 1u);
    std::string text = g.dump();
    // Inserts real nesting before the final brace, behind the tricky strings. A scan that still
    // believed itself inside a string would miss it.
    write("models/deep.gltf",
          text.insert(text.size() - 1, ", \"d\": " + deep + std::string(300, ']')));
    EXPECT_EQ(failure("models/deep.gltf"),
              "models/deep.gltf: the JSON nests deeper than 256 levels");
}

TEST_F(GltfLoaderTest, LeavesOutPointsAndLinesWithAWarning) {
    json g = test::triangleGltf();
    // Mode 0 means points. The positions are valid, so the mode alone is the reason for leaving
    // the primitive out.
    g["meshes"][0]["primitives"].push_back({{"attributes", {{"POSITION", 0}}}, {"mode", 0}});
    auto m = load("models/points.gltf", g);
    // The rest of the mesh survives: the triangle primitive stays as the only submesh.
    EXPECT_EQ(m->meshes.at(0).mesh->subMeshCount(), 1u);
    EXPECT_TRUE(Log::instance().contains("GltfLoader: models/points.gltf: mesh 0: primitive 1 of "
                                         "mode 0 (points or lines) is left out"))
        << testing::PrintToString(Log::instance().texts());
}

TEST_F(GltfLoaderTest, ParsesFromMemoryWithoutReadingFiles) {
    json g = test::triangleGltf();
    auto bin = test::triangleBuffer();
    // The buffer is really there in the folder given to parse(), so the first call throws for lack
    // of a root to read from, not for lack of a file.
    write("models/tri.bin", std::string(bin.begin(), bin.end()));
    g["buffers"][0]["uri"] = "tri.bin";
    std::string text = g.dump();
    // The span only views text, which must stay alive and unchanged through both parse() calls.
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                        text.size());
    // Without a folder to read from, the buffer beside it stays out of reach.
    EXPECT_THROW(GltfLoader::parse(bytes, "memory", top_ / "assets" / "models"), AssetError);
    // The fourth argument is what permits reading: with the assets root given, "tri.bin" is found
    // in the folder of the third.
    auto m = GltfLoader::parse(bytes, "memory", top_ / "assets" / "models", top_ / "assets");
    EXPECT_EQ(m->meshes.at(0).mesh->positions.size(), 3u);
}

} // namespace
} // namespace refit
