/*
 * Registers two script steps, each a lambda that checks its JSON step, runs an authoring tool on
 * the runner's world and hands the tool's result to one shared reporting function. A malformed
 * step ends in a ScriptError before its tool runs.
 */
#include "refit/AuthoringSteps.h"

#include "authoring/MarkerPoseCapture.h"
#include "authoring/VideoDataTool.h"
#include "platform/runner/ScriptRunner.h"

#include <nlohmann/json.hpp>

namespace refit::host {

namespace {

// Records stay changed in memory, shared with the scene; no file is written.
void keepInMemory(const SettingsAsset&, AssetStore&) {}

void report(ScriptRunner& runner, const char* step, const nlohmann::json& argument,
            const authoring::ToolResult& result) {
    nlohmann::ordered_json line;
    // The argument is a plain json and the line an ordered_json, which prints keys in the order
    // they were added. Going through text converts one to the other, and the step's name comes out
    // first, then "changed", then "error" if the tool failed.
    line[step] = nlohmann::ordered_json::parse(argument.dump());
    line["changed"] = result.written;
    if (!result.ok)
        line["error"] = result.error;
    runner.emit(std::move(line));
}

} // namespace

void registerAuthoringSteps() {
    ScriptRunner::registerStep("videoData", [](ScriptRunner& runner, const nlohmann::json& step) {
        ScriptRunner::allowKeys(step, {"videoData"});
        if (!step["videoData"].is_string())
            throw ScriptError("\"videoData\" names the video-data text file inside assets/");
        authoring::VideoDataToolOptions options;
        options.textFile = step["videoData"].get<std::string>();
        options.save = keepInMemory;
        report(runner, "videoData", step["videoData"],
               authoring::runVideoDataTool(runner.world(), options));
    });
    ScriptRunner::registerStep("captureMarkers", [](ScriptRunner& runner,
                                                    const nlohmann::json& step) {
        ScriptRunner::allowKeys(step, {"captureMarkers"});
        // Compared as a JSON value, so false, 1 and the string "true" are all refused.
        if (step["captureMarkers"] != true)
            throw ScriptError("\"captureMarkers\" is true");
        authoring::ToolResult result =
            authoring::captureMarkerPoses(runner.world(), runner.world().allScenes(), keepInMemory);
        report(runner, "captureMarkers", true, result);
    });
}

} // namespace refit::host
