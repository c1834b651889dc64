/*
 * Generates small specimens into a temporary folder, loads them back through GltfLoader and
 * measures the geometry that was written. One specimen is made for the whole suite, and the
 * geometry tests read that shared model and its summary, so they must leave both unchanged. Tests
 * that need other options write further files into the same folder. Volume, centroid and point
 * containment are computed here from the triangles, independently of the figures the generator
 * reports. The last test makes no specimen and only looks at the shipped model.
 */
#include "specimen/SpecimenGenerator.h"

#include "platform/assets/AssetStore.h"
#include "platform/model/GltfLoader.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>
#include <fstream>
#include <sstream>

namespace refit {
namespace {

namespace fs = std::filesystem;

// mkdtemp overwrites the six X characters in place with a unique suffix and creates the folder, so
// the pattern has to be a writable string. The caller owns the folder and must remove it.
fs::path makeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "refit-specimen-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

// Binary mode keeps the bytes as they are, so two results can be compared exactly. A file that
// cannot be opened reads as an empty string instead of raising an error.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A piece read back from the file, in the specimen's space: its triangles by material.
struct Piece {
    std::string name;
    Vec3 translation;
    // Borrowed from the loaded model: a Piece must not outlive the model it was taken from.
    const Mesh* mesh;

    // Widened to double before any arithmetic, so that sums over many small triangles keep their
    // precision.
    glm::dvec3 corner(std::uint32_t i) const { return glm::dvec3(mesh->positions.at(i)); }
    glm::dvec3 world(std::uint32_t i) const { return corner(i) + glm::dvec3(translation); }
    // Signed volume and volume centroid of the closed mesh, in its own space.
    double volume(glm::dvec3* centroid = nullptr) const {
        double v = 0;
        glm::dvec3 c(0);
        for (std::size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
            glm::dvec3 a = corner(mesh->indices[t]), b = corner(mesh->indices[t + 1]),
                       d = corner(mesh->indices[t + 2]);
            // Each triangle forms a tetrahedron with the origin, and its volume is signed by the
            // winding. Corners (1,0,0), (0,1,0), (0,0,1) give +1/6, the reverse winding -1/6. Over
            // a closed mesh the parts outside the surface cancel, wherever the origin lies.
            double tv = glm::dot(a, glm::cross(b, d)) / 6.0;
            v += tv;
            // A tetrahedron's centroid is the mean of its four corners. The fourth is the origin,
            // so three corners are summed but divided by four, then weighted by the signed volume.
            c += tv * (a + b + d) / 4.0;
        }
        // With zero volume the weighted sum is handed back undivided, which avoids a division by
        // zero.
        if (centroid)
            *centroid = v != 0 ? c / v : c;
        return v;
    }
    // p (specimen space) is inside: a ray along a skew direction crosses the surface an odd
    // number of times.
    bool contains(const glm::dvec3& p) const {
        // Moving the point into the mesh's space once is cheaper than moving every triangle into
        // the specimen's.
        glm::dvec3 o = p - glm::dvec3(translation);
        // The direction follows no axis, which makes it unlikely that the ray grazes an edge
        // shared by two triangles. Such a hit could be counted twice and flip the parity.
        const glm::dvec3 d = glm::normalize(glm::dvec3(0.5773, 0.6181, 0.5331));
        int hits = 0;
        for (std::size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
            glm::dvec3 a = corner(mesh->indices[t]), b = corner(mesh->indices[t + 1]),
                       c = corner(mesh->indices[t + 2]);
            // Solves o + t*d = a + u*e1 + v*e2 for each triangle. A determinant near zero means
            // that the ray runs parallel to the triangle's plane, so there is no single crossing
            // to count.
            glm::dvec3 e1 = b - a, e2 = c - a, h = glm::cross(d, e2);
            double det = glm::dot(e1, h);
            if (std::fabs(det) < 1e-15)
                continue;
            glm::dvec3 s = o - a;
            double u = glm::dot(s, h) / det;
            if (u < 0 || u > 1)
                continue;
            glm::dvec3 q = glm::cross(s, e1);
            double v = glm::dot(d, q) / det;
            if (v < 0 || u + v > 1)
                continue;
            // Only crossings ahead of the point count. Counting those behind as well would give
            // the whole line's crossings, an even number for a closed surface, and no point would
            // be inside.
            if (glm::dot(e2, q) / det > 0)
                ++hits;
        }
        return hits % 2 == 1;
    }
};

class SpecimenGeneratorTest : public ::testing::Test {
protected:
    // The total includes the core. It is also an array bound below, so it has to stay a
    // compile-time constant.
    static constexpr int Pieces = 12;

    // Runs once, before the first test of the suite. The order matters: the folder must exist
    // before the generator writes to it, and the file before the loader reads it.
    static void SetUpTestSuite() {
        dir_ = new fs::path(makeTempDir());
        SpecimenOptions o;
        o.pieces = Pieces;
        o.seed = 7;
        o.resolution = 64;
        o.output = *dir_ / "small.gltf";
        summary_ = generateSpecimen(o);
        store_ = new AssetStore(*dir_);
        model_ = GltfLoader::load(*store_, "small.gltf");
    }
    // The model is released before the store it was loaded from, and the path is deleted last
    // because remove_all still needs it.
    static void TearDownTestSuite() {
        model_.reset();
        delete store_;
        fs::remove_all(*dir_);
        delete dir_;
    }

    // Lists the root's direct children in hierarchy order. Only their translation is kept, so the
    // measurements assume nodes without rotation or scale.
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

TEST_F(SpecimenGeneratorTest, PiecesAreTheCoreFirstThenTheRemovalsLastStruckFirst) {
    ASSERT_EQ(model_->roots.size(), 1u);
    EXPECT_EQ(model_->node(model_->roots[0]).name, "Specimen");
    auto list = pieces();
    ASSERT_EQ(list.size(), std::size_t(Pieces));
    ASSERT_EQ(summary_.removals.size(), std::size_t(Pieces));
    // With 12 pieces, Piece_000 is checked against removals[11] and Piece_011 against removals[0].
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string expected = fmt::format("Piece_{:03}", i);
        EXPECT_EQ(list[i].name, expected);
        EXPECT_EQ(list[i].mesh->name, expected);
        // The exploded view takes the hierarchy in reverse: removal r is Piece_(n-1-r).
        EXPECT_EQ(summary_.removals[Pieces - 1 - i].node, expected);
    }
    // The knapping order: the opening, decortication, shaping, the crest, blades, the tablet,
    // bladelets, the core.
    const std::vector<std::string> order = {"opening", "decortication", "shaping",  "crest",
                                            "blade",   "tablet",        "bladelet", "core"};
    // Index of the previous removal's phase. A phase may repeat or be skipped but never return: a
    // tablet (5) after a blade (4) passes, and another blade after that tablet fails.
    std::size_t rank = 0;
    for (const SpecimenPiece& p : summary_.removals) {
        auto at = std::find(order.begin(), order.end(), p.phase);
        ASSERT_NE(at, order.end()) << p.phase;
        EXPECT_GE(std::size_t(at - order.begin()), rank) << p.node << " " << p.phase;
        rank = std::size_t(at - order.begin());
    }
    EXPECT_EQ(summary_.removals.front().phase, "opening");
    EXPECT_EQ(summary_.removals.back().phase, "core");
    // The order check accepts a missing phase, so the presence of the middle ones is tested
    // separately.
    for (const char* phase : {"decortication", "shaping", "crest", "blade", "tablet", "bladelet"})
        EXPECT_TRUE(std::any_of(summary_.removals.begin(), summary_.removals.end(),
                                [&](const SpecimenPiece& p) { return p.phase == phase; }))
            << phase;
}

TEST_F(SpecimenGeneratorTest, EveryPieceIsOneClosedOutwardMesh) {
    for (const Piece& p : pieces()) {
        // Weld by position: split vertices (sharp ridges, two materials) are one point.
        std::map<std::tuple<float, float, float>, std::uint32_t> weld;
        std::vector<std::uint32_t> id(p.mesh->positions.size());
        for (std::size_t v = 0; v < id.size(); ++v) {
            const Vec3& q = p.mesh->positions[v];
            // The candidate id is the map's size before insertion, so new positions are numbered
            // 0, 1, 2 and so on, while a known position keeps its first id. The match is exact:
            // split vertices must have equal coordinates to be welded.
            id[v] = weld.try_emplace({q.x, q.y, q.z}, std::uint32_t(weld.size())).first->second;
        }
        // Closed and consistently wound: every edge is met as often in each direction.
        std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
        const auto& ix = p.mesh->indices;
        for (std::size_t t = 0; t + 2 < ix.size(); t += 3)
            for (int e = 0; e < 3; ++e) {
                std::uint32_t a = id[ix[t + e]], b = id[ix[t + (e + 1) % 3]];
                // An edge whose two ends were welded together has no length and no direction, so
                // it takes no part in the balance.
                if (a == b)
                    continue;
                // The sorted pair brings both directions of an edge to one entry. If one triangle
                // runs 3 to 7 and its neighbour 7 to 3, the entry gets +1 and -1 and ends at 0; a
                // border edge stays at 1 or -1.
                edges[{std::min(a, b), std::max(a, b)}] += a < b ? 1 : -1;
            }
        int open = 0;
        for (const auto& [edge, balance] : edges)
            open += balance != 0 ? 1 : 0;
        EXPECT_EQ(open, 0) << p.name;
        // An inside-out mesh also passes the edge balance. Only the sign of the volume tells the
        // two apart.
        EXPECT_GT(p.volume(), 1e-5) << p.name << ": closed, outward and not empty";
    }
}

TEST_F(SpecimenGeneratorTest, PiecesFillTheNoduleWithoutOverlapping) {
    auto list = pieces();
    double total = 0;
    for (const Piece& p : list)
        total += p.volume();
    EXPECT_NEAR(summary_.volume, total, 1e-4 * total);
    // Overlaps raise the sum and gaps lower it, but the two could cancel out, which is why points
    // are sampled below as well.
    EXPECT_NEAR(total, summary_.noduleVolume, 0.02 * summary_.noduleVolume);

    // A fixed starting state gives the same 600 points on each run, so a failure can be repeated.
    // The unsigned product wraps around, and the top 53 bits divided by 2^53 give a double from 0
    // up to but not including 1.
    std::uint64_t state = 12345;
    auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    int inside = 0;
    for (int i = 0; i < 600; ++i) {
        // The box is centred on the origin: x runs from -0.5 to 0.5, y and z from -0.4 to 0.4.
        // Points outside the nodule have no holder, which the check allows.
        glm::dvec3 p(next() - 0.5, 0.8 * (next() - 0.5), 0.8 * (next() - 0.5));
        int holders = 0;
        for (const Piece& piece : list)
            holders += piece.contains(p) ? 1 : 0;
        EXPECT_LE(holders, 1) << "point " << p.x << ", " << p.y << ", " << p.z;
        inside += holders;
    }
    EXPECT_GT(inside, 120); // the sample did reach the pieces
}

TEST_F(SpecimenGeneratorTest, NeighboursShareTheirFractureSurfacesVertexForVertex) {
    auto list = pieces();
    // Positions to a tenth of a millimetre of the real nodule; a point is found in its own bin or
    // a neighbouring one, so that rounding at a bin's edge does not count as a miss.
    using Key = std::tuple<long, long, long>;
    // One set per piece, sized by the constant, so the list must not be longer than Pieces.
    std::set<Key> seen[Pieces];
    auto key = [](const glm::dvec3& p) {
        return Key(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
    };
    // Looks through the 27 bins around k. For example x = 0.123449 falls in bin 1234 and 0.123451
    // in bin 1235, although they are almost the same point.
    auto near = [&](const std::set<Key>& s, const Key& k) {
        for (long dx = -1; dx <= 1; ++dx)
            for (long dy = -1; dy <= 1; ++dy)
                for (long dz = -1; dz <= 1; ++dz)
                    if (s.count(Key(std::get<0>(k) + dx, std::get<1>(k) + dy,
                                    std::get<2>(k) + dz)))
                        return true;
        return false;
    };
    // All sets are filled before any comparison, because a piece can share a surface with one
    // later in the list. The keys use specimen space, since each mesh is centred on its own piece.
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::uint32_t v = 0; v < list[i].mesh->positions.size(); ++v)
            seen[i].insert(key(list[i].world(v)));
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The flint is inside the nodule: every flint vertex lies on another piece too.
        const Mesh& m = *list[i].mesh;
        // Flint is taken as the last submesh, which holds whether or not a cortex submesh comes
        // before it.
        Mesh::SubMesh flint = m.subMesh(m.subMeshCount() - 1);
        std::size_t shared = 0, count = 0;
        // This walks the indices, not the distinct vertices, so a vertex used by several triangles
        // weighs more in the ratio.
        for (std::uint32_t k = flint.firstIndex; k < flint.firstIndex + flint.indexCount; ++k) {
            auto at = key(list[i].world(m.indices[k]));
            ++count;
            for (std::size_t j = 0; j < list.size(); ++j)
                if (j != i && near(seen[j], at)) {
                    ++shared;
                    break;
                }
        }
        EXPECT_GT(count, 0u) << list[i].name;
        EXPECT_GE(double(shared), 0.99 * double(count)) << list[i].name;
    }
}

TEST_F(SpecimenGeneratorTest, CortexOutsideFlintInsideInAUnitSizedSpecimen) {
    Aabb box;
    glm::dvec3 weighted(0);
    double total = 0;
    bool first = true;
    for (const Piece& p : pieces()) {
        glm::dvec3 c;
        double v = p.volume(&c);
        EXPECT_LT(glm::length(c), 1e-5) << p.name << ": its vertices are not centred on it";
        // Each piece's centroid lies at its own origin, so its translation stands for it, and the
        // weighted mean is the centroid of the whole.
        weighted += v * glm::dvec3(p.translation);
        total += v;
        Aabb b = p.mesh->bounds();
        b.center += p.translation;
        // The first box starts the union, so that the default-constructed one does not count
        // towards the size.
        if (first)
            box = b;
        else
            box.encapsulate(b);
        first = false;
    }
    EXPECT_LT(glm::length(weighted / total), 1e-5);
    Vec3 size = box.extents * 2.0f;
    EXPECT_NEAR(std::max({size.x, size.y, size.z}), 1.0f, 1e-5f);

    // The core's material list is the flint's; a flake has the cortex too.
    ASSERT_GE(model_->materials.size(), 2u);
    const ModelNode& root = model_->node(model_->roots[0]);
    // The last child is the first removal, so this flake comes from the opening of the nodule; the
    // first child is the core.
    const auto& flake = model_->meshes.at(model_->node(root.children.back()).mesh).materials;
    ASSERT_EQ(flake.size(), 2u);
    EXPECT_EQ(flake[0]->name(), "Cortex");
    EXPECT_EQ(flake[1]->name(), "Flint");
    const auto& core = model_->meshes.at(model_->node(root.children.front()).mesh).materials;
    ASSERT_EQ(core.size(), 2u) << "the core keeps some cortex";
    EXPECT_GT(flake[1]->getFloat("_Glossiness"), 0.6f);
    EXPECT_GT(flake[1]->getFloat("_Translucency"), 0.0f);
    EXPECT_GT(flake[1]->getFloat("_BumpScale"), 0.0f);
    EXPECT_TRUE(flake[1]->texture("_BumpMap"));
    EXPECT_LT(flake[0]->getFloat("_Glossiness"), 0.2f);
    EXPECT_TRUE(flake[0]->texture("_MainTex"));
}

// The options repeat those of the suite's setup and must be changed together with them. The
// comparison is byte for byte under two file names, so neither the output's name nor the time of
// writing may reach the contents.
TEST_F(SpecimenGeneratorTest, TheSeedDecidesTheFile) {
    SpecimenOptions o;
    o.pieces = Pieces;
    o.seed = 7;
    o.resolution = 64;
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
    o.resolution = 40;
    o.output = *dir_ / "one.glb";
    SpecimenSummary s = generateSpecimen(o);
    // A binary glTF file begins with these four characters; the .glb extension alone selects that
    // form.
    EXPECT_EQ(readFile(o.output).substr(0, 4), "glTF");
    auto m = GltfLoader::load(*store_, "one.glb");
    ASSERT_EQ(m->node(m->roots.at(0)).children.size(), 1u);
    // With a single piece nothing is struck off, so the core must fill the nodule. The margin is
    // 3% at this coarser grid, against 2% for the suite's specimen.
    EXPECT_NEAR(s.volume, s.noduleVolume, 0.03 * s.noduleVolume);
    EXPECT_EQ(s.removals.at(0).phase, "core");
}

TEST_F(SpecimenGeneratorTest, BadOptionsAreRefusedAndWriteNothing) {
    fs::path file = *dir_ / "plain.txt";
    // A plain file, used below as if it were a folder, to check that a parent path of the wrong
    // kind is refused.
    std::ofstream(file) << "x";
    struct Case {
        int pieces;
        fs::path output;
        std::string message;
        // Comes last with a default, so that only the row about the resolution has to give one.
        int resolution = 64;
    } cases[] = {
        {0, *dir_ / "a.gltf", "pieces must be between 1 and 400, got 0"},
        {-3, *dir_ / "a.gltf", "got -3"},
        {MaxSpecimenPieces + 1, *dir_ / "a.gltf", "got 401"},
        {5, *dir_ / "a.obj", "the output must be a .gltf or .glb file"},
        {5, *dir_ / "missing" / "a.gltf", "does not exist"},
        {5, file / "a.gltf", "does not exist"},
        {5, *dir_ / "a.gltf", "the grid resolution must be between 24 and 600, got 8", 8},
        // A folder where no file can be made, even by the superuser.
        {5, "/proc/a.gltf", "cannot write the file"},
    };
    for (const Case& c : cases) {
        SpecimenOptions o;
        o.pieces = c.pieces;
        o.output = c.output;
        o.resolution = c.resolution;
        try {
            generateSpecimen(o);
            ADD_FAILURE() << "accepted " << c.pieces << " pieces into " << c.output;
        } catch (const SpecimenError& e) {
            // The message may be any part of the text, which lets a row quote only its telling
            // end, such as "got -3". The next check pins the function's name to the very start.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("generateSpecimen(): ", 0), 0u) << e.what();
        }
        EXPECT_FALSE(fs::exists(c.output)) << c.output;
    }
}

// Stands outside the fixture, so it does not depend on the generated specimen. The children run
// from Piece_000 to Piece_102, which makes 103, and the size limit is 8 MiB.
TEST(ShippedSpecimen, HasTheExhibitsPiecesAndStaysSmall) {
    AssetStore store(test::assetsDir());
    auto m = GltfLoader::load(store, "models/specimen.gltf");
    ASSERT_EQ(m->roots.size(), 1u);
    const ModelNode& root = m->node(m->roots[0]);
    EXPECT_EQ(root.name, "Specimen");
    ASSERT_EQ(root.children.size(), 103u);
    EXPECT_EQ(m->node(root.children.front()).name, "Piece_000");
    EXPECT_EQ(m->node(root.children.back()).name, "Piece_102");
    EXPECT_LT(fs::file_size(store.resolve("models/specimen.gltf")), 8u * 1024 * 1024);
}

} // namespace
} // namespace refit
