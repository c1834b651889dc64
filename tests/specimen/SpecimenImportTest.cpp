/*
 * Runs importSpecimen() on tiny scans built in memory and checks both what it writes and what it
 * refuses. Each test has its own temporary folder with an assets tree that holds a template
 * exhibit scene. A scan is composed as glTF JSON with its cube geometry embedded as base64, saved
 * to that folder and passed on through the import options. Successful imports are judged by their
 * report and by reading back the model, records and scene; refused ones by the error text and by
 * the absence of output.
 */
#include "specimen/SpecimenImport.h"

#include "platform/assets/AssetStore.h"
#include "platform/model/GltfLoader.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace refit {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Turns each three bytes into four characters of six bits and pads the tail with '=', so the
// length is a multiple of four: "Ma" becomes "TWE=".
std::string base64(const std::string& in) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size, because size - 2 would wrap around to a huge value for inputs
    // shorter than two bytes.
    for (; i + 2 < in.size(); i += 3) {
        // The casts matter where char is signed: a byte of 0x80 or more would otherwise extend its
        // sign over the bits of its neighbours.
        unsigned v =
            (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], table[v & 63]};
    }
    // One byte left over fills one character and two bits of the next, so two characters and two
    // '=' are written. Two bytes left over need three characters and one '='.
    if (i + 1 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16;
        out += {table[v >> 18], table[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
        out += {table[v >> 18], table[(v >> 12) & 63], table[(v >> 6) & 63], '='};
    }
    return out;
}

// A scan: a unit cube mesh shared by the nodes, each node a piece; `indexOffset` shifts one
// index out of range to make a broken file.
json scan(const std::vector<json>& nodes, int indexOffset = 0) {
    std::string bytes;
    const float corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                 {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // Eight corners of three floats take 96 bytes, and the 36 two-byte indices after them take 72.
    // The buffer views below repeat these numbers, so a change to either table must be carried
    // over there.
    bytes.append(reinterpret_cast<const char*>(corners), sizeof corners);
    const std::uint16_t faces[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                     2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};
    std::uint16_t shifted[36];
    std::memcpy(shifted, faces, sizeof faces);
    // The sixth index is 2. An offset of 40 makes it 42, far beyond the eight corners, and the
    // default of 0 leaves the cube intact.
    shifted[5] = static_cast<std::uint16_t>(shifted[5] + indexOffset);
    bytes.append(reinterpret_cast<const char*>(shifted), sizeof shifted);
    json j = {{"asset", {{"version", "2.0"}}},
              {"buffers",
               {{{"byteLength", bytes.size()},
                 {"uri", "data:application/octet-stream;base64," + base64(bytes)}}}},
              {"bufferViews",
               {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 96}},
                {{"buffer", 0}, {"byteOffset", 96}, {"byteLength", 72}}}},
              {"accessors",
               {{{"bufferView", 0},
                 {"componentType", 5126},
                 {"count", 8},
                 {"type", "VEC3"},
                 {"min", {0, 0, 0}},
                 {"max", {1, 1, 1}}},
                {{"bufferView", 1}, {"componentType", 5123}, {"count", 36}, {"type", "SCALAR"}}}},
              {"meshes",
               {{{"name", "cube"},
                 {"primitives", {{{"attributes", {{"POSITION", 0}}}, {"indices", 1}}}}}}},
              {"nodes", nodes},
              {"scenes", {{{"nodes", json::array()}}}},
              {"scene", 0}};
    // Every node no other node lists is a root.
    std::set<int> children;
    // All children are gathered before the roots are chosen, since a node may be listed by a
    // parent that comes later. If node 0 lists 1, 2 and 3, only node 0 enters the scene.
    for (const auto& n : nodes)
        if (n.contains("children"))
            for (int c : n["children"])
                children.insert(c);
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
        if (!children.count(i))
            j["scenes"][0]["nodes"].push_back(i);
    return j;
}

// The shared cube starts at the node's origin, so a piece at x covers x to x + 1, and steps of 2
// leave a gap between neighbours.
json piece(const std::string& name, float x) {
    return {{"name", name}, {"mesh", 0}, {"translation", {x, 0, 0}}};
}

class SpecimenImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "refit-import-XXXXXX").string();
        // A fatal failure here keeps the test body from running without its folder.
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        dir = pattern;
        assets = dir / "assets";
        fs::create_directories(assets / "scenes");
        // The template scene that imports start from: two objects show the same model, and the
        // selector lists a single record. The stream is a temporary, so the file is flushed and
        // closed at the end of the statement.
        std::ofstream(assets / "scenes/exhibit.json") << R"({"name": "Exhibit", "objects": [
          {"name": "Specimen", "components": [
            {"type": "ModelInstance", "model": "models/specimen.gltf"},
            {"type": "CaillouSelector", "caillouSettings": ["records/piece_000.json"]}]},
          {"name": "Complete Model", "components": [
            {"type": "ModelInstance", "model": "models/specimen.gltf", "material": "m.json"}]}]})";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Replaces any earlier content, which lets a loop reuse one file name. The temporary stream
    // closes the file before the path is returned.
    fs::path write(const std::string& file, const std::string& text) {
        std::ofstream(dir / file) << text;
        return dir / file;
    }
    // The name decides where the results go: models/museum.gltf, records/museum and
    // scenes/museum.json.
    ImportOptions options(const fs::path& file) {
        ImportOptions o;
        o.scan = file;
        o.assets = assets;
        o.name = "museum";
        return o;
    }
    // A missing or malformed file makes the parser throw, which fails the test.
    json readJson(const std::string& relative) {
        std::ifstream in(assets / relative);
        return json::parse(in);
    }

    fs::path dir, assets;
};

TEST_F(SpecimenImportTest, OrdersByNameCentresScalesAndWritesModelRecordsAndScene) {
    // A parent that doubles everything: the transform is baked into the pieces.
    json parent = {{"name", "scan root"}, {"scale", {2, 2, 2}}, {"children", {1, 2, 3}}};
    // The parent is node 0, so its child indices 1 to 3 are the pieces in the order given here.
    // That order differs from the expected one, so the result shows that sorting took place.
    auto file =
        write("scan.gltf",
              scan({parent, piece("flake 10", 0), piece("core", 3), piece("flake 2", 6)}).dump());
    ImportReport report = importSpecimen(options(file));

    ASSERT_EQ(report.pieces.size(), 3u);
    EXPECT_EQ(report.orderedBy, "name");
    std::vector<std::string> names;
    for (const auto& p : report.pieces) {
        names.push_back(p.name);
        // The cube's 36 indices make 12 triangles. No open edge means that the importer found the
        // mesh closed.
        EXPECT_EQ(p.triangles, 12u);
        EXPECT_EQ(p.openEdges, 0u);
    }
    // Numbers inside names are compared by value: 2 comes before 10, where a plain text comparison
    // would put "flake 10" first.
    EXPECT_EQ(names, (std::vector<std::string>{"core", "flake 2", "flake 10"}));
    // The scan spans 0..14 along x once doubled: one unit long after the import.
    EXPECT_NEAR(report.scale, 1.0 / 14, 1e-9);

    AssetStore store(assets);
    auto model = GltfLoader::load(store, "models/museum.gltf");
    const ModelNode& root = model->node(model->roots.at(0));
    EXPECT_EQ(root.name, "Specimen");
    ASSERT_EQ(root.children.size(), 3u);
    // Hierarchy order is the reverse of the removal order.
    EXPECT_EQ(model->node(root.children[0]).name, "flake 10");
    EXPECT_EQ(model->node(root.children[2]).name, "core");
    // The title screen's copy comes with it, piece for piece.
    auto title = GltfLoader::load(store, "models/museum_title.gltf");
    EXPECT_EQ(title->nodes.size(), model->nodes.size());
    double lo = 1e9, hi = -1e9;
    // Adds each piece's translation to its mesh bounds to get the extent of the whole along x,
    // which must be one unit centred on the origin.
    for (int c : root.children) {
        const ModelNode& n = model->node(c);
        Aabb b = model->meshes.at(n.mesh).mesh->bounds();
        lo = std::min<double>(lo, n.translation.x + b.min().x);
        hi = std::max<double>(hi, n.translation.x + b.max().x);
        // Each piece sits at its own centre.
        EXPECT_NEAR(glm::length(b.center), 0, 1e-5) << n.name;
    }
    EXPECT_NEAR(lo, -0.5, 1e-5);
    EXPECT_NEAR(hi, 0.5, 1e-5);
    // The core starts at x = 3 and covers 6 to 8 once doubled. Its centre 7 divided by 14 is 0.5,
    // and centring the whole takes off 0.5, so it ends at 0.
    EXPECT_NEAR(model->node(root.children[2]).translation.x, -0.5 + 7.0 / 14, 1e-5) << "core";

    // Records are numbered in removal order, the opposite of the model's children: record 000 is
    // the core, while child 0 is "flake 10".
    json record = readJson("records/museum/piece_000.json");
    EXPECT_EQ(record["type"], "CaillouSettings");
    EXPECT_EQ(record["Name"], "core");
    // The rotation is stored as x, y, z, w, so this is the identity.
    EXPECT_EQ(record["localhitArrowRotation"], json({0, 0, 0, 1}));
    EXPECT_EQ(readJson("records/museum/piece_002.json")["Name"], "flake 10");

    json scene = readJson("scenes/museum.json");
    EXPECT_EQ(scene["name"], "museum");
    EXPECT_EQ(scene["objects"][0]["components"][0]["model"], "models/museum.gltf");
    EXPECT_EQ(scene["objects"][1]["components"][0]["model"], "models/museum.gltf");
    // The template's single record path gives way to one path per piece, in removal order.
    EXPECT_EQ(scene["objects"][0]["components"][1]["caillouSettings"],
              json({"records/museum/piece_000.json", "records/museum/piece_001.json",
                    "records/museum/piece_002.json"}));
    EXPECT_NE(report.text().find("still to do:"), std::string::npos);
}

TEST_F(SpecimenImportTest, AnOrderFileDecidesTheRemovalOrderAndIsChecked) {
    auto file = write("scan.gltf", scan({piece("a", 0), piece("b", 2), piece("c", 4)}).dump());
    ImportOptions o = options(file);
    // The comment, the blank line and the spaces around "a" must all be ignored, leaving c, a, b.
    o.order = write("order.txt", "# first removed first\nc\n\n  a  \nb\n");
    ImportReport report = importSpecimen(o);
    ASSERT_EQ(report.pieces.size(), 3u);
    EXPECT_EQ(report.pieces[0].name, "c");
    EXPECT_EQ(report.pieces[1].name, "a");
    EXPECT_EQ(report.pieces[2].name, "b");

    struct Case {
        std::string text, message;
    } cases[] = {
        {"c\na\nd\n", "order.txt: line 3: no piece named \"d\""},
        {"c\na\nc\nb\n", "order.txt: line 3: \"c\" is listed twice"},
        {"c\nb\n", "order.txt: the piece \"a\" is not listed"},
    };
    for (const Case& c : cases) {
        o.order = write("order.txt", c.text);
        // The import above already wrote a model under the fixture's name, so a fresh name is
        // needed for the check that a refused import leaves none.
        o.name = "other";
        try {
            importSpecimen(o);
            ADD_FAILURE() << c.text;
        } catch (const ImportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(assets / "models/other.gltf"));
    }
}

TEST_F(SpecimenImportTest, BadScansAreNamedWhereTheyFailAndWriteNothing) {
    struct Case {
        std::string file, text, message;
    } cases[] = {
        {"missing.gltf", "", "missing.gltf: no such file"},
        {"scan.obj", "v 0 0 0", "scan.obj: expected a .gltf or .glb file"},
        {"garbage.gltf", "not json at all", "garbage.gltf"},
        {"range.gltf", scan({piece("a", 0)}, 40).dump(), "mesh 0"},
        {"twice.gltf", scan({piece("a", 0), piece("b", 2), piece("a", 4)}).dump(),
         "node 0 and node 2 are both named \"a\""},
        {"empty.gltf", scan({{{"name", "nothing"}}}).dump(), "no node has a mesh"},
    };
    for (const Case& c : cases) {
        fs::path file = dir / c.file;
        // An empty text stands for a file that is not created at all, as the first case needs.
        if (!c.text.empty())
            write(c.file, c.text);
        try {
            importSpecimen(options(file));
            ADD_FAILURE() << c.file;
        } catch (const ImportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // Models and records are both checked, so an import that fails halfway must not leave
        // either behind.
        EXPECT_FALSE(fs::exists(assets / "models/museum.gltf")) << c.file;
        EXPECT_FALSE(fs::exists(assets / "records/museum")) << c.file;
    }
    // The index out of range names the node that uses the mesh.
    write("range.gltf", scan({piece("a", 0)}, 40).dump());
    // Nothing is reported here if no error is thrown, because the table above already requires
    // this same scan to be refused.
    try {
        importSpecimen(options(dir / "range.gltf"));
    } catch (const ImportError& e) {
        EXPECT_NE(std::string(e.what()).find("node 0 \"a\""), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace refit
