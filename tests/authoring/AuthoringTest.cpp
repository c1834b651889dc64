/*
 * Runs the video-data tool, the marker pose capture and the record writer they report through on a
 * scratch copy of the shipped assets. A typical test edits an input file, runs one tool on the
 * World, then compares the returned result with the bytes or JSON on disk. Input files must be
 * changed before the run, and the old record contents read before it too, because the tools
 * rewrite records in place. The failure tests check how far the writing got: records before the
 * stop hold new values, those after it are byte for byte as they were.
 */
#include "authoring/MarkerPoseCapture.h"
#include "authoring/RecordWriter.h"
#include "authoring/VideoDataTool.h"

#include "platform/Platform.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/scene/World.h"
#include "records/CaillouSettings.h"
#include "specimen/RegisterSpecimen.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <limits>
#include <sstream>

namespace refit {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exact, so two results can be compared to prove a file untouched. A
// missing file reads as an empty string, not as an error.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the content of an existing file. The stream is a temporary, so the text is flushed and
// closed before the function returns and a tool can read it straight away.
void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A scratch assets folder holding copies of the shipped records and video-data file, and a world
// on it.
class AuthoringTest : public ::testing::Test {
protected:
    AuthoringTest() {
        registerPlatform(TypeRegistry::instance());
        registerSpecimen(TypeRegistry::instance());
        Log::instance().setEcho(false);
        Log::instance().clear();
        // The process id and the test name together keep tests that run in parallel out of each
        // other's folders.
        root = fs::temp_directory_path() /
               fmt::format("refit-authoring-{}-{}", ::getpid(),
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run may have left under the same name; copy_file throws when its
        // target already exists.
        fs::remove_all(root);
        fs::create_directories(root / "records");
        fs::create_directories(root / "video");
        fs::path source = test::assetsDir();
        // Records are numbered 0 to 102. A missing source file throws here, so the test fails
        // before its body starts.
        for (int i = 0; i < 103; ++i)
            fs::copy_file(source / recordPath(i), root / recordPath(i));
        fs::copy_file(source / "video/videodata.txt", root / "video/videodata.txt");
        world = std::make_unique<World>(root.string());
    }
    ~AuthoringTest() override {
        // The World goes before the folder it was opened on.
        world.reset();
        fs::remove_all(root);
        // The log is shared by the whole process, so its texts would otherwise reach the next
        // test.
        Log::instance().clear();
    }
    // Pads to three digits, so 7 gives records/piece_007.json. The path is relative to the assets
    // root, the same form the tools use in their results and errors.
    static std::string recordPath(int i) { return fmt::format("records/piece_{:03d}.json", i); }
    std::string record(int i) const { return readFile(root / recordPath(i)); }
    nlohmann::json recordJson(int i) const { return nlohmann::json::parse(record(i)); }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(readFile(root / "video/videodata.txt"));
        for (std::string l; std::getline(in, l);)
            out.push_back(l);
        return out;
    }
    // Ends every line with a newline, including the last, and so undoes what lines() strips.
    void writeLines(const std::vector<std::string>& l) {
        std::string text;
        for (auto& s : l)
            text += s + "\n";
        writeFile(root / "video/videodata.txt", text);
    }

    fs::path root;
    std::unique_ptr<World> world;
};

TEST_F(AuthoringTest, ShippedVideoDataMatchesTheShippedRecords) {
    auto result = authoring::runVideoDataTool(*world);
    EXPECT_TRUE(result.ok) << result.error;
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(result.written.empty()) << result.written.front();
    EXPECT_EQ(result.unchanged.size(), 103u);
    EXPECT_EQ(Log::instance().texts().back(), "112 103 ");
}

TEST_F(AuthoringTest, VideoDataToolRewritesOnlyTheRecordsThatChanged) {
    auto l = lines();
    std::string before7 = record(7), before8 = record(8);
    // Two lines precede record 0, so record 7 is at index 9. Minutes and seconds fill columns 8 to
    // 12, and 02:59 gives 2 * 60 + 59 = 179.
    l[2 + 7].replace(8, 5, "02:59"); // record 7 now starts at 179 s
    writeLines(l);
    auto result = authoring::runVideoDataTool(*world);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.written, std::vector<std::string>{"records/piece_007.json"});
    EXPECT_FLOAT_EQ(recordJson(7)["videoStartTime"].get<float>(), 179);
    // Everything else of the record is kept.
    auto was = nlohmann::json::parse(before7);
    auto now = recordJson(7);
    // With the one changed key removed from both sides, the comparison covers all the other keys.
    was.erase("videoStartTime");
    now.erase("videoStartTime");
    EXPECT_EQ(was, now);
    EXPECT_EQ(record(8), before8);
}

TEST_F(AuthoringTest, BadLineHalfWayKeepsTheRecordsFilledBefore) {
    auto l = lines();
    std::vector<std::string> before;
    for (int i = 0; i < 103; ++i)
        before.push_back(record(i));
    // Indexes 2 to 40 are records 0 to 38. Columns 11 and 12 hold the seconds, so hours and
    // minutes stay as shipped.
    for (int j = 2; j <= 40; ++j)
        l[j].replace(11, 2, "58"); // every record up to 38 gets a new start second
    // Index 41 belongs to record 39. The code 039 can be read, but the minutes zz cannot, so the
    // failure comes after the name is taken and before a start time is.
    l[41] = "039  00:zz:10  broken";
    writeLines(l);
    auto result = authoring::runVideoDataTool(*world);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.written.size(), 40u)
        << "records 0 to 38 filled, 39 renamed before the failure";
    // Only the seconds were edited, and the minutes differ between records, so the remainder by 60
    // is what can be compared.
    for (int i = 0; i < 39; ++i)
        EXPECT_EQ(static_cast<int>(recordJson(i)["videoStartTime"].get<float>()) % 60, 58) << i;
    EXPECT_EQ(recordJson(39)["Name"], "039")
        << "the bad line's record got its code before the stop";
    for (int i = 40; i < 103; ++i)
        EXPECT_EQ(record(i), before[i]) << "record " << i << " must be untouched";
    EXPECT_NE(result.error.find("video/videodata.txt"), std::string::npos) << result.error;
}

TEST_F(AuthoringTest, WriteFailureLeavesEveryFileWholeOrAsItWas) {
    auto l = lines();
    std::vector<std::string> before;
    for (int i = 0; i < 103; ++i)
        before.push_back(record(i));
    // Changes ten records, 0 to 9, so several are still waiting to be written when the fourth save
    // fails.
    for (int j = 2; j <= 11; ++j)
        l[j].replace(11, 2, "58");
    writeLines(l);
    int saves = 0;
    authoring::VideoDataToolOptions options;
    // Stands in for the tool's save step. It counts calls through a reference to saves and throws
    // on the fourth, which is record 3; the first three go through the real saveSettings.
    options.save = [&](const SettingsAsset& r, AssetStore& assets) {
        if (++saves == 4)
            throw AssetError("writeFileAtomically(): disk full; the file is unchanged");
        saveSettings(r, assets);
    };
    auto result = authoring::runVideoDataTool(*world, options);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.written.size(), 3u);
    EXPECT_EQ(result.error, "records/piece_003.json: not written, and no record after it: "
                            "writeFileAtomically(): disk full; the file is unchanged");
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(std::fmod(recordJson(i)["videoStartTime"].get<float>(), 60.0f), 58) << i;
    // Records 4 to 9 had new values due as well, so their old bytes show that the writing stopped
    // at the first failure.
    for (int i = 3; i < 103; ++i)
        EXPECT_EQ(record(i), before[i]) << i;
}

TEST_F(AuthoringTest, MissingInputsAreReportedByName) {
    // The file is removed after the World was built, so it is the tool's run that has to notice.
    fs::remove(root / "records/piece_050.json");
    auto result = authoring::runVideoDataTool(*world);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("records/piece_050.json"), std::string::npos) << result.error;

    authoring::VideoDataToolOptions options;
    // Record 50 is still missing in this second run, yet the error has to name the text file.
    options.textFile = "video/none.txt";
    result = authoring::runVideoDataTool(*world, options);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("video/none.txt"), std::string::npos) << result.error;
}

TEST_F(AuthoringTest, MarkerCaptureStoresLocalPosesAndWritesTheRecords) {
    // The parent's turn and scale tell local from world poses: Marker0 has a local x of 0.1, while
    // its world x would be 0.6 in size. Marker5 is inactive and must still be captured, and the
    // last marker has no record to write to.
    writeFile(root / "scenes/markers.json", R"({"objects": [
      {"name": "Specimen", "rotation": [0, 90, 0], "scale": [2, 2, 2], "children": [
        {"name": "Marker0", "position": [0.1, 0.2, 0.3], "rotation": [0, 0, 0.7071068, 0.7071068],
         "components": [{"type": "SetArrowPositionRecordAsset",
                         "caillouSetting": "records/piece_000.json"}]},
        {"name": "Marker5", "active": false, "position": [-1, 0, 0],
         "components": [{"type": "SetArrowPositionRecordAsset",
                         "caillouSetting": "records/piece_005.json"}]},
        {"name": "Unassigned", "components": [{"type": "SetArrowPositionRecordAsset"}]}
      ]}]})");
    std::string before1 = record(1);
    auto result = authoring::runMarkerPoseCapture(*world, "scenes/markers.json");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.written,
              (std::vector<std::string>{"records/piece_000.json", "records/piece_005.json"}));
    auto r0 = recordJson(0);
    EXPECT_NEAR(r0["localhitArrowPosition"][0].get<float>(), 0.1f, 1e-6);
    EXPECT_NEAR(r0["localhitArrowPosition"][2].get<float>(), 0.3f, 1e-6);
    // Rotations are stored as x, y, z, w, so indexes 2 and 3 hold the two non-zero parts of a
    // quarter turn about z.
    EXPECT_NEAR(r0["localhitArrowRotation"][2].get<float>(), 0.7071068f, 1e-5);
    EXPECT_NEAR(r0["localhitArrowRotation"][3].get<float>(), 0.7071068f, 1e-5);
    EXPECT_EQ(r0["Name"], "001");
    EXPECT_NEAR(recordJson(5)["localhitArrowPosition"][0].get<float>(), -1, 1e-6);
    EXPECT_EQ(record(1), before1);
    auto log = Log::instance().texts();
    // The log names a record by its Name, which is 001 for piece_000. The marker without a record
    // adds a message but does not fail the run.
    EXPECT_EQ(log, (std::vector<std::string>{"set the position : done for 001",
                                             "set the position : done for 006",
                                             "Assign a caillou Setting"}));
}

// A record's language variant takes the tools' new values and keeps its own texts, so the
// visitor reads the same piece in either language; a broken variant stops the writing there.
TEST_F(AuthoringTest, LanguageVariantsTakeTheNewValuesAndKeepTheirTexts) {
    fs::create_directories(root / "records/fr");
    // Only records 0 and 5 get a variant: 0 will be captured, and 5 is the control that must stay
    // as it is.
    for (int i : {0, 5})
        fs::copy_file(
            fs::path(test::assetsDir()) / "records/fr" / fs::path(recordPath(i)).filename(),
            root / "records/fr" / fs::path(recordPath(i)).filename(), fs::copy_options::none);
    // Reads the file again on each call, so calls before and after a run can be compared.
    auto french = [&](int i) {
        return nlohmann::json::parse(
            readFile(root / "records/fr" / fs::path(recordPath(i)).filename()));
    };
    nlohmann::json before5 = french(5);
    writeFile(root / "scenes/markers.json", R"({"objects": [
      {"name": "Marker0", "position": [0.1, 0.2, 0.3],
       "components": [{"type": "SetArrowPositionRecordAsset",
                       "caillouSetting": "records/piece_000.json"}]}]})");
    auto result = authoring::runMarkerPoseCapture(*world, "scenes/markers.json");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.written,
              (std::vector<std::string>{"records/piece_000.json", "records/fr/piece_000.json"}));
    nlohmann::json en = recordJson(0), fr = french(0);
    EXPECT_NEAR(fr["localhitArrowPosition"][2].get<float>(), 0.3f, 1e-6);
    EXPECT_EQ(fr["labelText"], "Éclat d’ouverture");
    EXPECT_EQ(fr["$schema"], "../../schemas/record.schema.json");
    // These keys must differ between the languages. Once they are erased, everything left has to
    // be equal, including the new pose.
    for (const char* own : {"labelText", "detailText", "$schema"}) {
        EXPECT_NE(fr[own], en[own]) << own;
        fr.erase(own);
        en.erase(own);
    }
    EXPECT_EQ(fr, en);
    EXPECT_EQ(french(5), before5) << "a record the tool left alone leaves its variant alone";

    // Cut-off JSON that cannot be parsed. The x of 0.4 in the scene below differs from the 0.1
    // stored earlier, so the record does have a change to write.
    writeFile(root / "records/fr/piece_000.json", "{");
    std::string englishBefore = record(0);
    writeFile(root / "scenes/markers.json", R"({"objects": [
      {"name": "Marker0", "position": [0.4, 0.2, 0.3],
       "components": [{"type": "SetArrowPositionRecordAsset",
                       "caillouSetting": "records/piece_000.json"}]}]})");
    // A new World on the same folder, so the second run does not depend on assets the first one
    // loaded.
    world = std::make_unique<World>(root.string());
    result = authoring::runMarkerPoseCapture(*world, "scenes/markers.json");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("records/fr/piece_000.json"), std::string::npos) << result.error;
    EXPECT_EQ(record(0), englishBefore) << "neither language is written";
}

// A record that would not load again (a pose that is not a number becomes null in JSON) is not
// written: the exhibit would refuse to start on it.
// A run killed while writing leaves a temporary file; the next run removes it, whether or not it
// writes that record again.
TEST_F(AuthoringTest, TemporariesOfKilledRunsGoOnTheNextRun) {
    // Gets the id of a process that has certainly ended. The child leaves through _exit, which
    // skips the exit handlers and buffers inherited from the test program, and waitpid reaps it.
    pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // The shipped video data changes no record, so neither of these two is written again and the
    // clean-up cannot rely on a rewrite.
    for (int i : {0, 1})
        writeFile(root / "records" / fmt::format(".piece_{:03d}.json.{}.Ab12Cd", i, gone), "{");
    auto result = authoring::runVideoDataTool(*world);
    ASSERT_TRUE(result.ok) << result.error;
    std::vector<std::string> hidden;
    for (auto& e : fs::directory_iterator(root / "records"))
        if (e.path().filename().string().starts_with("."))
            hidden.push_back(e.path().filename().string());
    EXPECT_TRUE(hidden.empty()) << hidden.front();
}

TEST_F(AuthoringTest, RecordsTheirLoaderWouldRefuseAreNotWritten) {
    std::string before = record(0);
    auto r = world->assets().load<CaillouSettings>(recordPath(0));
    // Set on the loaded object and passed straight to the writer, since the JSON inputs of the
    // tools cannot express infinity.
    r->localhitArrowPosition.x = std::numeric_limits<float>::infinity();
    authoring::ToolResult result;
    authoring::writeChangedRecords({r}, world->assets(), result);
    EXPECT_FALSE(result.ok);
    // rfind with position 0 matches only at the start, so a result of 0 means the error begins
    // with this text.
    EXPECT_EQ(result.error.rfind("records/piece_000.json: not written, and no record after it: "
                                 "saveSettings(): records/piece_000.json: not written, the file "
                                 "would not load again: ",
                                 0),
              0u)
        << result.error;
    EXPECT_NE(result.error.find("/localhitArrowPosition: expected a list of 3 numbers, found "
                                "nothing at [0]"),
              std::string::npos)
        << result.error;
    EXPECT_EQ(record(0), before);
}

} // namespace
} // namespace refit
