#pragma once
// The scripted runner: plays a scene or a project headless under a script of steps and prints
// JSON lines, one per log entry ({"frame", "level", "text"}) and one per dump or call result.
// Modules add their own steps (input, AR, screen...) with registerStep. See docs/runner.md.

#include "platform/scene/World.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <set>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace refit {

// A step that cannot be carried out: a broken script, a path that names nothing.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScriptRunner {
public:
    // A step handler gets the runner and the step's JSON object; it throws ScriptError.
    using StepHandler = std::function<void(ScriptRunner&, const nlohmann::json& step)>;

    // out receives the JSON lines.
    ScriptRunner(World& world, std::ostream& out);
    ~ScriptRunner();

    // Registers a step by its key ("press", "touches", ...), process-wide.
    static void registerStep(const std::string& key, StepHandler handler);

    // Runs a whole script: {"dt": 0.0166, "steps": [...]} or a bare list of steps. Throws
    // ScriptError naming the step ("/steps/3: ...") on the first broken step; a step's error
    // that starts with a location inside the step ("/drag/0: ...") is joined to it
    // ("/steps/3/drag/0: ...").
    void run(const nlohmann::json& script);
    void runStep(const nlohmann::json& step);

    // Throws ScriptError for a key of the step that is not among keys.
    static void allowKeys(const nlohmann::json& step, std::initializer_list<const char*> keys);

    World& world() { return world_; }
    // Advances frames at the script's frame time, as a frames step does (a quit ends them).
    void advance(int frames) { advanceFrames(frames, dt_); }
    // Runs after every frame the script advances (a host that renders draws and captures here).
    void setFrameHook(std::function<void()> hook) { frameHook_ = std::move(hook); }
    // What a {"capture": "file.png"} step does: a host that draws writes the screen there.
    // Without it, a capture is a script error.
    void setCapture(std::function<void(const std::string& file)> capture) {
        capture_ = std::move(capture);
    }
    float frameDelta() const { return dt_; }
    // Prints one JSON line stamped with the current frame.
    void emit(nlohmann::ordered_json line);

    // Resolves "Path/To/Object", "Path#Type" or "asset:records/x.json" to a reflected target.
    struct Target {
        Reflected* object = nullptr;
        std::string label;
        bool classWide = false;           // "type:Name": only static fields and operations
        std::shared_ptr<Reflected> asset; // holds an "asset:" target while it is used
    };
    Target resolve(const std::string& path);
    SceneObject& resolveObject(const std::string& path);
    // Values for operations and fields: JSON as is, with strings resolved where a reference is
    // expected.
    Value argument(const nlohmann::json& json);

private:
    void advanceFrames(int frames, float dt);
    nlohmann::json dump(const std::string& key);

    World& world_;
    std::ostream& out_;
    float dt_ = 1.0f / 60.0f;
    int logListener_ = 0;
    bool quit_ = false;
    std::function<void()> frameHook_;
    std::function<void(const std::string&)> capture_;
    std::map<const TypeInfo*, std::unique_ptr<Reflected>> typeProbes_;
    // Records a script changed or called: held for the run, so that what it did to one outlives
    // the scene loads that let the store forget records no scene uses.
    std::set<std::shared_ptr<Reflected>> touchedAssets_;
};

// Compares output lines with an expected file; returns the first difference ("" when equal).
std::string compareLines(const std::vector<std::string>& actual,
                         const std::vector<std::string>& expected);

} // namespace refit
