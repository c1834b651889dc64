#include "specimen/SpecimenGenerator.h"

#include "platform/assets/AssetStore.h"
#include "platform/model/GltfLoader.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace refit {
namespace {

namespace fs = std::filesystem;

fs::path makeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "refit-specimen-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A piece read back from the file, in the specimen's space: its triangles and their planes.
struct Piece {
    std::string name;
    Vec3 translation;
    const Mesh* mesh;

    glm::dvec3 corner(std::uint32_t i) const { return glm::dvec3(mesh->positions.at(i)); }
    // Signed volume and volume centroid of the closed mesh, in its own space.
    double volume(glm::dvec3* centroid = nullptr) const {
        double v = 0;
        glm::dvec3 c(0);
        for (std::size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
            glm::dvec3 a = corner(mesh->indices[t]), b = corner(mesh->indices[t + 1]),
                       d = corner(mesh->indices[t + 2]);
            double tv = glm::dot(a, glm::cross(b, d)) / 6.0;
            v += tv;
            c += tv * (a + b + d) / 4.0;
        }
        if (centroid)
            *centroid = v != 0 ? c / v : c;
        return v;
    }
    // p (specimen space) lies inside by more than margin from every face.
    bool containsStrictly(const glm::dvec3& p, double margin) const {
        glm::dvec3 local = p - glm::dvec3(translation);
        for (std::size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
            glm::dvec3 a = corner(mesh->indices[t]), b = corner(mesh->indices[t + 1]),
                       d = corner(mesh->indices[t + 2]);
            glm::dvec3 n = glm::cross(b - a, d - a);
            double len = glm::length(n);
            if (len < 1e-12)
                continue;
            if (glm::dot(n / len, local - a) > -margin)
                return false;
        }
        return true;
    }
};

class SpecimenGeneratorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(makeTempDir());
        SpecimenOptions o;
        o.pieces = 12;
        o.seed = 7;
        o.output = *dir_ / "small.gltf";
        summary_ = generateSpecimen(o);
        store_ = new AssetStore(*dir_);
        model_ = GltfLoader::load(*store_, "small.gltf");
    }
    static void TearDownTestSuite() {
        model_.reset();
        delete store_;
        fs::remove_all(*dir_);
        delete dir_;
    }

    static std::vector<Piece> pieces() {
        std::vector<Piece> out;
        const ModelNode& root = model_->node(model_->roots.at(0));
        for (int c : root.children) {
            const ModelNode& n = model_->node(c);
            out.push_back({n.name, n.translation, model_->meshes.at(n.mesh).mesh.get()});
        }
        return out;
    }

    static fs::path* dir_;
    static AssetStore* store_;
    static SpecimenSummary summary_;
    static std::shared_ptr<Model> model_;
};

fs::path* SpecimenGeneratorTest::dir_ = nullptr;
AssetStore* SpecimenGeneratorTest::store_ = nullptr;
SpecimenSummary SpecimenGeneratorTest::summary_;
std::shared_ptr<Model> SpecimenGeneratorTest::model_;

TEST_F(SpecimenGeneratorTest, PiecesAreNamedChildrenOfOneRootInnermostFirst) {
    ASSERT_EQ(model_->roots.size(), 1u);
    EXPECT_EQ(model_->node(model_->roots[0]).name, "Specimen");
    auto list = pieces();
    ASSERT_EQ(list.size(), 12u);
    EXPECT_EQ(summary_.pieces, 12);
    for (std::size_t i = 0; i < list.size(); ++i) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "Piece_%03zu", i);
        EXPECT_EQ(list[i].name, expected);
        EXPECT_EQ(list[i].mesh->name, expected);
        EXPECT_TRUE(model_->node(model_->roots[0]).children.size() == 12);
        if (i > 0)
            EXPECT_LE(glm::length(list[i - 1].translation), glm::length(list[i].translation));
    }
}

TEST_F(SpecimenGeneratorTest, PieceVolumesAddUpToTheNodule) {
    EXPECT_GT(summary_.noduleVolume, 0.05);
    EXPECT_NEAR(summary_.volume, summary_.noduleVolume, 1e-9 * summary_.noduleVolume);
    // What the file holds, in single precision: every piece closed, outward and not empty.
    double total = 0;
    for (const Piece& p : pieces()) {
        double v = p.volume();
        EXPECT_GT(v, summary_.noduleVolume / 12 / 20) << p.name;
        total += v;
    }
    EXPECT_NEAR(total, summary_.noduleVolume, 1e-5 * summary_.noduleVolume);
}

TEST_F(SpecimenGeneratorTest, NoPointLiesInsideTwoPieces) {
    auto list = pieces();
    Aabb box;
    bool first = true;
    for (const Piece& p : list) {
        Aabb b = p.mesh->bounds();
        b.center += p.translation;
        if (first)
            box = b;
        else
            box.encapsulate(b);
        first = false;
    }
    std::uint64_t state = 12345;
    auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    int inside = 0;
    for (int i = 0; i < 4000; ++i) {
        glm::dvec3 p(box.min().x + next() * box.extents.x * 2,
                     box.min().y + next() * box.extents.y * 2,
                     box.min().z + next() * box.extents.z * 2);
        int holders = 0;
        for (const Piece& piece : list)
            holders += piece.containsStrictly(p, 1e-6) ? 1 : 0;
        EXPECT_LE(holders, 1) << "point " << p.x << ", " << p.y << ", " << p.z;
        inside += holders;
    }
    EXPECT_GT(inside, 1000); // the sample did reach the pieces
}

TEST_F(SpecimenGeneratorTest, EachPieceSitsAtItsCentroidInAUnitSizedSpecimen) {
    Aabb box;
    glm::dvec3 weighted(0);
    double total = 0;
    bool first = true;
    for (const Piece& p : pieces()) {
        glm::dvec3 c;
        double v = p.volume(&c);
        EXPECT_LT(glm::length(c), 1e-5) << p.name << ": its vertices are not centred on it";
        EXPECT_GT(glm::length(p.translation), 0.0f);
        weighted += v * glm::dvec3(p.translation);
        total += v;
        Aabb b = p.mesh->bounds();
        b.center += p.translation;
        if (first)
            box = b;
        else
            box.encapsulate(b);
        first = false;
        // Flat faces: each triangle's corners carry the triangle's own normal.
        const Mesh& m = *p.mesh;
        for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            Vec3 n = glm::cross(m.positions[m.indices[t + 1]] - m.positions[m.indices[t]],
                                m.positions[m.indices[t + 2]] - m.positions[m.indices[t]]);
            if (glm::length(n) < 1e-7f)
                continue;
            EXPECT_GT(glm::dot(glm::normalize(n), m.normals[m.indices[t]]), 0.999f) << p.name;
        }
    }
    EXPECT_LT(glm::length(weighted / total), 1e-5);
    Vec3 size = box.extents * 2.0f;
    EXPECT_NEAR(std::max({size.x, size.y, size.z}), 1.0f, 1e-5f);
    EXPECT_NEAR(summary_.longestAxis, 1.0, 1e-9);
}

TEST_F(SpecimenGeneratorTest, TheSeedDecidesTheFile) {
    SpecimenOptions o;
    o.pieces = 12;
    o.seed = 7;
    o.output = *dir_ / "again.gltf";
    generateSpecimen(o);
    EXPECT_EQ(readFile(o.output), readFile(*dir_ / "small.gltf"));
    o.seed = 8;
    o.output = *dir_ / "other.gltf";
    generateSpecimen(o);
    EXPECT_NE(readFile(o.output), readFile(*dir_ / "small.gltf"));
}

TEST_F(SpecimenGeneratorTest, WritesBinaryGltfAndASinglePiece) {
    SpecimenOptions o;
    o.pieces = 1;
    o.seed = 3;
    o.output = *dir_ / "one.glb";
    SpecimenSummary s = generateSpecimen(o);
    EXPECT_EQ(readFile(o.output).substr(0, 4), "glTF");
    auto m = GltfLoader::load(*store_, "one.glb");
    ASSERT_EQ(m->node(m->roots.at(0)).children.size(), 1u);
    EXPECT_NEAR(s.volume, s.noduleVolume, 1e-12);
}

TEST_F(SpecimenGeneratorTest, BadOptionsAreRefusedAndWriteNothing) {
    fs::path file = *dir_ / "plain.txt";
    std::ofstream(file) << "x";
    struct Case {
        int pieces;
        fs::path output;
        std::string message;
    } cases[] = {
        {0, *dir_ / "a.gltf", "pieces must be between 1 and 4000, got 0"},
        {-3, *dir_ / "a.gltf", "got -3"},
        {MaxSpecimenPieces + 1, *dir_ / "a.gltf", "got 4001"},
        {5, *dir_ / "a.obj", "the output must be a .gltf or .glb file"},
        {5, *dir_ / "missing" / "a.gltf", "does not exist"},
        {5, file / "a.gltf", "does not exist"},
        // A folder where no file can be made, even by the superuser.
        {5, "/proc/a.gltf", "cannot write the file"},
    };
    for (const Case& c : cases) {
        SpecimenOptions o;
        o.pieces = c.pieces;
        o.output = c.output;
        try {
            generateSpecimen(o);
            ADD_FAILURE() << "accepted " << c.pieces << " pieces into " << c.output;
        } catch (const SpecimenError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("generateSpecimen(): ", 0), 0u) << e.what();
        }
        EXPECT_FALSE(fs::exists(c.output)) << c.output;
    }
}

TEST(ShippedSpecimen, HasTheExhibitsPiecesAndStaysSmall) {
    AssetStore store(test::assetsDir());
    auto m = GltfLoader::load(store, "models/specimen.gltf");
    ASSERT_EQ(m->roots.size(), 1u);
    const ModelNode& root = m->node(m->roots[0]);
    EXPECT_EQ(root.name, "Specimen");
    ASSERT_EQ(root.children.size(), 103u);
    EXPECT_EQ(m->node(root.children.front()).name, "Piece_000");
    EXPECT_EQ(m->node(root.children.back()).name, "Piece_102");
    EXPECT_LT(fs::file_size(store.resolve("models/specimen.gltf")), 3u * 1024 * 1024);
}

} // namespace
} // namespace refit
