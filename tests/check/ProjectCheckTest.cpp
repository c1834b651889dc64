/*
 * Writes a small project into a temporary folder, runs checkProject over it and compares the
 * findings by file, severity and text. The fixture starts from a project that yields no findings,
 * and a test then overwrites or adds files before the check, so what is reported comes from those
 * changes. Findings are flattened to single strings by lines(), which lets a test compare whole
 * lists or just the openings.
 */
#include "check/ProjectCheck.h"

#include "RegisterAll.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace refit::check {
namespace {

namespace fs = std::filesystem;

class ProjectCheckTest : public ::testing::Test {
protected:
    ProjectCheckTest() {
        // Component types are looked up by name, so they must be registered before a scene is
        // checked, or VideoPlayer would be as unknown as "Nope".
        registerAll();
        Log::instance().setEcho(false);
        // The process id keeps test processes that run side by side apart. Tests within one
        // process share the name, so the folder is emptied before use as well as afterwards.
        dir = fs::temp_directory_path() / ("refit-check-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        write("project.json", R"({"scenes": ["scenes/main.json"]})");
        write("scenes/main.json", R"({"objects": [{"name": "A"}]})");
    }
    ~ProjectCheckTest() override { fs::remove_all(dir); }
    void write(const std::string& path, const std::string& text) {
        // An output stream does not create folders, so the parents come first. The stream is a
        // temporary that closes at the end of its statement, so the check reads complete files.
        fs::create_directories((dir / path).parent_path());
        std::ofstream(dir / path, std::ios::binary) << text;
    }
    // "file: error|warning: text" for every finding.
    std::vector<std::string> lines(const Report& r) {
        std::vector<std::string> out;
        for (auto& f : r.findings)
            out.push_back(f.file + ": " + (f.error ? "error" : "warning") + ": " + f.text);
        return out;
    }
    fs::path dir;
};

TEST_F(ProjectCheckTest, ACleanProjectHasNothingToReport) {
    Report r = checkProject(dir);
    EXPECT_TRUE(r.findings.empty()) << ::testing::PrintToString(lines(r));
    // The two files are project.json and scenes/main.json.
    EXPECT_EQ(r.filesChecked, 2);
}

TEST_F(ProjectCheckTest, EveryBrokenFileIsReportedWithItsLocation) {
    write("scenes/main.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
    // This file earns two findings: an error for the number where a flag belongs, and a warning
    // because project.json lists only scenes/main.json.
    write("scenes/other.json", R"({"objects": [{"name": "B", "active": 3}]})");
    write("materials/bad.json", R"({"name": "Bad", "shader": 7})");
    write("animators/bad.json", R"({"layers": 1})");
    write("clips/broken.mp4", "not a clip at all");
    write("video/videodata.txt", "h\nh\nAB");
    write("notes.json", "{");
    // The undeclared name fails to compile in both GLSL dialects, so this one file gives two
    // errors. The pass has no name, hence the empty quotes in the findings.
    write("shaders/Bad.glsl", "#shader \"X/Bad\"\n#pass\n#fragment\n"
                              "void main() { refit_Target = texture(nothing, v_uv); }\n");
    Report r = checkProject(dir);
    auto found = lines(r);
    // These are only the openings of the findings, which leaves the wording of the JSON, video and
    // shader libraries free to differ.
    const char* expected[] = {
        "scenes/main.json: error: /objects/0/components/0/type: unknown component type \"Nope\"",
        "scenes/other.json: error: /objects/0/active:",
        "scenes/other.json: warning: the project's scene list does not name this scene",
        "materials/bad.json: error: ",
        "animators/bad.json: error: ",
        "clips/broken.mp4: error: ",
        "video/videodata.txt: error: line 2: a piece line needs its code in characters 0 to 2",
        "notes.json: error: ",
        "shaders/Bad.glsl: error: pass \"\", GLSL 3.30 fragment stage: ERROR: ",
        "shaders/Bad.glsl: error: pass \"\", GLSL ES 3.00 fragment stage: ERROR: ",
    };
    for (const char* e : expected) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        bool seen = std::any_of(found.begin(), found.end(),
                                [&](const std::string& l) { return l.rfind(e, 0) == 0; });
        EXPECT_TRUE(seen) << e << "\nin " << ::testing::PrintToString(found);
    }
    // Seven files give one error each and the shader gives two, which makes nine. The warning
    // about scenes/other.json is not counted.
    EXPECT_EQ(r.errors(), 9);
}

TEST_F(ProjectCheckTest, LocationsThatNameNoFileAndUnusedFilesAreWarnings) {
    write("scenes/main.json", R"({"objects": [{"name": "Video", "components": [
        {"type": "VideoPlayer", "url": "clips/missing.mp4"}]}]})");
    write("records/orphan.json", R"({"type": "CaillouSettings", "Name": "001"})");
    // This file must leave no trace in the findings, not even as an unused file.
    write("README.md", "notes for authors are not assets");
    Report r = checkProject(dir);
    EXPECT_EQ(r.errors(), 0) << ::testing::PrintToString(lines(r));
    EXPECT_EQ(lines(r),
              (std::vector<std::string>{
                  "scenes/main.json: warning: /objects/0/components/0/url: "
                  "\"clips/missing.mp4\" names no file of the project",
                  "records/orphan.json: warning: nothing in the project uses this file"}));
}

TEST_F(ProjectCheckTest, CaptionsStringTablesAndVariantsOfUsedFilesAreUsedAndCaptionsRead) {
    write("scenes/main.json", R"({"objects": [{"name": "Video", "components": [
        {"type": "VideoPlayer", "url": "clips/c.mp4"}]}]})");
    write("clips/c.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nHello\n");
    // A real clip is needed here, as placeholder text would be reported as a broken video.
    fs::copy_file(fs::path(REFIT_ASSETS_DIR) / "clips/clip0.mp4", dir / "clips/c.mp4");
    write("clips/fr/c.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nBonjour\n");
    // No clip is called d, so this caption file is unused, and its contents are still read and
    // found wrong.
    write("clips/d.vtt", "nope\n");
    write("strings/fr.json", R"({"title": "La pierre"})");
    write("records/orphan.json", R"({"type": "CaillouSettings", "Name": "001"})");
    // A language variant counts as used only through its base file, and records/orphan.json is
    // itself unused, so both are reported.
    write("records/fr/orphan.json", R"({"type": "CaillouSettings", "Name": "001"})");
    Report r = checkProject(dir);
    std::vector<std::string> found = lines(r);
    // Sorting keeps the comparison independent of the order in which the check visits files.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{
                         "clips/d.vtt: error: line 1: expected \"WEBVTT\" to open the file, "
                         "found \"nope\"",
                         "clips/d.vtt: warning: nothing in the project uses this file",
                         "records/fr/orphan.json: warning: nothing in the project uses this file",
                         "records/orphan.json: warning: nothing in the project uses this file"}));
}

TEST_F(ProjectCheckTest, NestedProjectsAreCheckedUnderTheirFolder) {
    // The scene path is resolved against demo/, and the finding carries that folder in its file
    // name while quoting the path as written.
    write("demo/project.json", R"({"scenes": ["scenes/gone.json"]})");
    Report r = checkProject(dir);
    ASSERT_EQ(r.errors(), 1) << ::testing::PrintToString(lines(r));
    EXPECT_EQ(lines(r)[0],
              "demo/project.json: error: /scenes/0: no scene file \"scenes/gone.json\"");
}

TEST_F(ProjectCheckTest, AFolderWithoutAProjectIsOneError) {
    // The scenes folder exists, since the fixture created it, but it holds no project.json.
    Report r = checkProject(dir / "scenes");
    ASSERT_EQ(r.findings.size(), 1u);
    EXPECT_NE(r.findings[0].text.find("no project.json"), std::string::npos);
}

} // namespace
} // namespace refit::check
