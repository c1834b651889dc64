/*
 * Generates the exhibit's content from a made-up summary of 103 removals and checks that the
 * written parts agree: the video-data lines, the records in two languages and the marker scene.
 * The removal index ties them together, as record r, the r-th piece line and the r-th marker all
 * describe the same piece. A second test reads the shipped assets and checks that each recorded
 * marker lies close to the geometry of its piece.
 */
#include "specimen/SpecimenContent.h"

#include "platform/assets/AssetStore.h"
#include "platform/model/GltfLoader.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace refit {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A summary shaped like the generator's for the exhibit: the phases in knapping order.
SpecimenSummary exhibitSummary() {
    SpecimenSummary s;
    auto add = [&](const char* phase, int count) {
        for (int i = 0; i < count; ++i) {
            SpecimenPiece p;
            // Nodes are numbered against the removal order: the first removal is Piece_102 and the
            // core, removed last, is Piece_000.
            p.node = fmt::format("Piece_{:03}", 102 - s.removals.size());
            p.phase = phase;
            p.phaseIndex = i;
            p.phaseCount = count;
            p.length = 0.2 + 0.001 * i;
            p.width = 0.1;
            p.thickness = 0.02;
            p.cortex = std::string(phase) == "decortication" ? 0.6 : 0;
            // The bladelets begin at record 87, so the hinged one with i = 3 is record 90, whose
            // French detail is checked later.
            p.hinge = std::string(phase) == "bladelet" && i == 3;
            p.platform[0] = 0.01 * i;
            p.platformNormal[0] = 1;
            p.platformNormal[1] = 0;
            s.removals.push_back(p);
        }
    };
    // The counts add up to 103 and fix the record ranges: opening 0, decortication 1-35, shaping
    // 36-51, crest 52, blades 53-85, tablet 86, bladelets 87-101, core 102.
    add("opening", 1);
    add("decortication", 35);
    add("shaping", 16);
    add("crest", 1);
    add("blade", 33);
    add("tablet", 1);
    add("bladelet", 15);
    add("core", 1);
    s.pieces = 103;
    return s;
}

TEST(SpecimenContent, VideoDataLinesRecordsAndMarkersAgree) {
    std::string pattern = (fs::temp_directory_path() / "refit-content-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable string, and the path can
    // be taken only afterwards.
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    fs::path root = pattern;
    for (const char* d : {"records", "video", "scenes"})
        fs::create_directories(root / d);
    SpecimenSummary summary = exhibitSummary();
    auto written = writeSpecimenContent(summary, root);
    // 103 records, 103 French variants, the video data and the marker scene make 208.
    EXPECT_EQ(written.size(), 208u);

    std::ifstream in(root / "video/videodata.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The fixed blocks of the video-data file: lines 2-53, 57-90, 94-110 are the pieces.
    ASSERT_EQ(lines.size(), 111u);
    int record = 0;
    for (int j = 0; j < 111; ++j) {
        // The three blocks hold 52, 34 and 17 lines, 103 in all. They match the phases up to
        // shaping, then crest and blades, then tablet, bladelets and core.
        bool piece = (j >= 2 && j <= 53) || (j >= 57 && j <= 90) || (j >= 94 && j <= 110);
        if (!piece) {
            // The cast matters because isdigit is undefined for negative char values, which bytes
            // of non-ASCII text can be.
            EXPECT_TRUE(lines[j].empty() || !std::isdigit(static_cast<unsigned char>(lines[j][0])))
                << j << ": " << lines[j];
            continue;
        }
        ClipPlace place = clipPlace(record);
        const std::string& l = lines[j];
        ASSERT_GE(l.size(), 13u) << j;
        EXPECT_EQ(l.substr(0, 3), pieceCode(record, 103)) << j;
        // Minutes stand in columns 8-9 and seconds in 11-12, so 01:05 means second 65. This is why
        // the line must have at least 13 characters.
        EXPECT_EQ(std::stoi(l.substr(8, 2)) * 60 + std::stoi(l.substr(11, 2)), place.second) << j;
        json r = json::parse(std::ifstream(root / fmt::format("records/piece_{:03}.json", record)));
        EXPECT_EQ(r["Name"], l.substr(0, 3));
        EXPECT_EQ(r["videoIndex"], place.clip);
        EXPECT_GT(r["videoEndTime"].get<float>(), r["videoStartTime"].get<float>());
        EXPECT_EQ(r["labelText"], pieceLabel(summary.removals[record]));
        // The French variant is the same piece in other words.
        json fr =
            json::parse(std::ifstream(root / fmt::format("records/fr/piece_{:03}.json", record)));
        EXPECT_EQ(fr["labelText"], pieceLabel(summary.removals[record], ContentLanguage::French));
        EXPECT_NE(fr["detailText"], r["detailText"]);
        // These keys may differ between the languages. With them removed the two records must be
        // equal, so clip, times and marker pose cannot drift apart.
        for (const char* own : {"labelText", "detailText", "$schema"}) {
            fr.erase(own);
            r.erase(own);
        }
        EXPECT_EQ(fr, r);
        ++record;
    }
    EXPECT_EQ(record, 103);
    EXPECT_EQ(lines[110].substr(0, 3), "NUC");
    // Each phase has its own French name, and the detail ends with the place in the sequence.
    struct Case {
        int record;
        const char* label;
        const char* ending;
    };
    // Numbers in labels count within the phase and those in endings count over the whole sequence,
    // both from 1: record 5 is the fifth decortication flake and the sixth piece.
    for (const Case& c : {Case{0, "Éclat d’ouverture", "1 sur 103 (ouverture)."},
                          Case{5, "Éclat cortical 5", "6 sur 103 (décorticage)."},
                          Case{52, "Lame à crête", "53 sur 103 (crête)."},
                          Case{86, "Tablette de ravivage", "87 sur 103 (ravivage)."},
                          Case{90, "Lamelle 4", "91 sur 103 (lamelles)."},
                          Case{102, "Nucléus", "103 sur 103 (nucléus)."}}) {
        const SpecimenPiece& p = summary.removals[static_cast<std::size_t>(c.record)];
        EXPECT_EQ(pieceLabel(p, ContentLanguage::French), c.label);
        EXPECT_TRUE(pieceDetail(p, c.record, 103, ContentLanguage::French).ends_with(c.ending))
            << pieceDetail(p, c.record, 103, ContentLanguage::French);
    }
    EXPECT_NE(pieceDetail(summary.removals[90], 90, 103, ContentLanguage::French).find("réfléchi"),
              std::string::npos)
        << "the hinged bladelet says so";

    json scene = json::parse(std::ifstream(root / "scenes/markers.json"));
    const json& markers = scene["objects"][0]["children"];
    ASSERT_EQ(markers.size(), 103u);
    // The platform faces +x: the marker's up turns onto it.
    const json& q = markers[0]["rotation"];
    EXPECT_NEAR(q[2].get<double>(), -0.7071068, 1e-5);
    EXPECT_NEAR(q[3].get<double>(), 0.7071068, 1e-5);
    EXPECT_EQ(markers[5]["components"][0]["caillouSetting"], "records/piece_005.json");

    // Now 102 removals stand against a piece count of 103, and the writer must refuse the
    // mismatch.
    summary.removals.pop_back();
    EXPECT_THROW(writeSpecimenContent(summary, root), SpecimenError);
    fs::remove_all(root);
}

TEST(SpecimenContent, ShippedMarkersSitOnTheirPieces) {
    AssetStore store(test::assetsDir());
    auto model = GltfLoader::load(store, "models/specimen.gltf");
    const ModelNode& root = model->node(model->roots.at(0));
    ASSERT_EQ(root.children.size(), 103u);
    for (int r = 0; r < 103; ++r) {
        json record =
            json::parse(std::ifstream(store.resolve(fmt::format("records/piece_{:03}.json", r))));
        // The shipped model lists its pieces in reverse removal order, so record 0 is child 102
        // and record 102 is child 0.
        const ModelNode& n = model->node(root.children[static_cast<std::size_t>(102 - r)]);
        const Mesh& mesh = *model->meshes.at(n.mesh).mesh;
        Vec3 marker(record["localhitArrowPosition"][0].get<float>(),
                    record["localhitArrowPosition"][1].get<float>(),
                    record["localhitArrowPosition"][2].get<float>());
        // The distance is measured to the nearest vertex, not to the surface. Vertices are moved
        // by the node's translation first, because the marker position is given in the space of
        // the model root.
        float nearest = 1e9f;
        for (const Vec3& p : mesh.positions)
            nearest = std::min(nearest, glm::length(p + n.translation - marker));
        EXPECT_LT(nearest, 0.03f) << "record " << r << " on " << n.name;
    }
}

} // namespace
} // namespace refit
