// `refit run` headless: the visit that ships with the content, played by its script on the AR
// camera and recorded (see VisitRecorder.h).

#include "refit/Run.h"

#include "platform/ar/Tracking.h"
#include "platform/assets/AssetStore.h"
#include "platform/backends/Screen.h"
#include "platform/core/Log.h"
#include "platform/render/ImageCodec.h"
#include "platform/runner/ScriptRunner.h"
#include "platform/scene/JsonText.h"
#include "refit/Console.h"
#include "refit/TrackAfter.h"
#include "refit/VisitCapture.h"
#include "refit/VisitRecorder.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cmath>
#include <iostream>
#include <optional>
#include <streambuf>

namespace refit::host {

namespace {

using Clock = std::chrono::steady_clock;

// Ctrl-C or a kill during a recording: the frame hook stops the visit, so the partial video is
// removed instead of left behind.
volatile std::sig_atomic_t interrupted = 0;
extern "C" void onInterrupt(int) {
    interrupted = 1;
}

// The handlers for the length of one recording; the ones before come back after it.
class InterruptGuard {
public:
    InterruptGuard() {
        interrupted = 0;
        previousInt_ = std::signal(SIGINT, onInterrupt);
        previousTerm_ = std::signal(SIGTERM, onInterrupt);
    }
    ~InterruptGuard() {
        std::signal(SIGINT, previousInt_);
        std::signal(SIGTERM, previousTerm_);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    void (*previousInt_)(int) = nullptr;
    void (*previousTerm_)(int) = nullptr;
};

struct Interrupted : std::runtime_error {
    Interrupted() : std::runtime_error("interrupted: no video written") {}
};

// The runner's JSON lines, one at a time, to a function: the visit shows its notes as the parts
// of the progress bar and keeps the rest out of a person's console.
class LineSink : public std::streambuf {
public:
    explicit LineSink(std::function<void(const std::string&)> line) : line_(std::move(line)) {}

protected:
    int overflow(int c) override {
        if (c == traits_type::eof())
            return 0;
        if (c == '\n') {
            line_(pending_);
            pending_.clear();
        } else {
            pending_.push_back(static_cast<char>(c));
        }
        return c;
    }

private:
    std::function<void(const std::string&)> line_;
    std::string pending_;
};

// About how many frames the script plays: the progress bar's whole. Steps that wait for a
// condition count as nothing, input steps as the frames they take.
double scriptFrames(const nlohmann::json& script) {
    const nlohmann::json* steps = &script;
    double dt = 1.0 / 60;
    if (script.is_object()) {
        if (script.contains("dt") && script["dt"].is_number())
            dt = script["dt"].get<double>();
        if (!script.contains("steps"))
            return 0;
        steps = &script["steps"];
    }
    if (!steps->is_array())
        return 0;
    double total = 0;
    for (const auto& step : *steps) {
        if (!step.is_object())
            continue;
        double stepDt =
            step.contains("dt") && step["dt"].is_number() ? step["dt"].get<double>() : dt;
        if (step.contains("seconds") && step["seconds"].is_number() && stepDt > 0)
            total += std::ceil(step["seconds"].get<double>() / stepDt);
        else if (step.contains("frames") && step["frames"].is_number())
            total += step["frames"].get<double>();
        else if (step.contains("click"))
            total += 2;
    }
    return total;
}

} // namespace

std::string visitScriptOf(const RunOptions& options, const std::string& assetsRoot,
                          bool targetIsProject) {
    if (!options.visit.empty())
        return options.visit;
    if (options.secondsGiven || !targetIsProject)
        return {};
    std::filesystem::path shipped = std::filesystem::path(assetsRoot) / "visit.json";
    return std::filesystem::is_regular_file(shipped) ? shipped.string() : std::string{};
}

int playVisit(World& world, Screen& screen, RunConsole& console, const RunOptions& options,
              const std::string& scriptFile) {
    nlohmann::json script;
    try {
        script = parseJsonText(readRegularFile(scriptFile, scriptFile));
    } catch (const AssetError& e) {
        std::cerr << fmt::format("refit run: --visit: {}\n", e.what());
        return 2;
    } catch (const JsonTextError& e) {
        std::cerr << fmt::format("refit run: {}: {}\n", scriptFile, e.what());
        return 2;
    }
    double length = scriptFrames(script);
    double dt = script.is_object() && script.contains("dt") && script["dt"].is_number()
                    ? script["dt"].get<double>()
                    : 1.0 / 60;
    int fps = std::clamp(static_cast<int>(std::lround(1.0 / std::max(dt, 1e-3))), 1, 120);

    InterruptGuard guard; // before the partial video exists
    std::unique_ptr<VisitRecorder> recorder;
    if (options.record) {
        try {
            recorder =
                std::make_unique<VisitRecorder>(options.out, options.width, options.height, fps,
                                                soundLanguageTag(world.assets().language()));
        } catch (const std::exception& e) {
            std::cerr << fmt::format("refit run: --out {}\n", e.what());
            return 1;
        }
    }
    VisitFrameTimes unrecordedTimes; // the recorder keeps its own
    std::string part;
    LineSink sink([&](const std::string& line) {
        if (line.find("\"note\"") == std::string::npos)
            return;
        auto parsed = nlohmann::json::parse(line, nullptr, false);
        if (parsed.is_object() && parsed.contains("note") && parsed["note"].is_string()) {
            part = parsed["note"].get<std::string>();
            if (recorder)
                recorder->beginPart(world.time().realTime, part);
        }
    });
    std::ostream lines(&sink);
    ScriptRunner runner(world, lines);
    runner.setCapture([&](const std::string& file) {
        try {
            screen.savePng(file);
            console.say(fmt::format("wrote {}", file));
        } catch (const std::exception& e) {
            throw ScriptError(e.what());
        }
    });
    std::optional<TrackAfter> trackAfter;
    if (options.trackAfterGiven)
        trackAfter.emplace(world, options.trackAfter);
    VisitCapture capture;
    double played = 0;
    double nextFrame = 0; // --frames: the time of the next frame written
    int written = 0;
    Clock::time_point frameStart = Clock::now();
    runner.setFrameHook([&] {
        if (interrupted)
            throw Interrupted();
        // A frame's time: the step and its drawing, read back (which waits for the drawing to
        // end); the encoding that follows is the recording's, not the exhibit's. Unrecorded, the
        // step alone, as the exhibit's loop runs it (the device keeps at most two frames in
        // flight, so the steps add up to the drawing's pace).
        const bool wantPicture = recorder || !options.framesDir.empty();
        Texture picture = wantPicture ? screen.readPixels() : Texture{};
        double took = std::chrono::duration<double>(Clock::now() - frameStart).count();
        console.frame(world);
        if (recorder) {
            VisitFrame content = capture.capture(world, recorder->samplesForNextFrame());
            content.playSeconds = took;
            recorder->addFrame(picture, content);
        } else {
            unrecordedTimes.add(VisitCapture::sceneLabel(world), took);
        }
        if (length > 0)
            console.progress(++played / length, part);
        if (trackAfter)
            trackAfter->frame();
        if (!options.framesDir.empty() && world.time().realTime >= nextFrame) {
            nextFrame += options.frameEvery;
            writePng(fmt::format("{}/frame_{:04}.png", options.framesDir, written++),
                     picture.width(), picture.height(), picture.pixels().data());
        }
        frameStart = Clock::now();
    });
    try {
        runner.run(script);
    } catch (const ScriptError& e) {
        console.endProgress();
        std::cerr << fmt::format("refit run: {}: {}\n", scriptFile, e.what());
        return 2;
    } catch (const Interrupted& e) {
        console.endProgress();
        std::cerr << fmt::format("refit run: {}\n", e.what());
        return 130;
    } catch (const std::exception& e) {
        console.endProgress();
        std::cerr << fmt::format("refit run: {}\n", e.what());
        return 1;
    }
    console.progress(1, part);
    console.endProgress();
    if (recorder) {
        VisitFiles files;
        try {
            files = recorder->finish();
        } catch (const std::exception& e) {
            std::cerr << fmt::format("refit run: {}\n", e.what());
            return 1;
        }
        for (const std::string& line : recorder->frameTimes().summaryLines())
            console.say(line);
        console.say(fmt::format("wrote {} ({} frames, {:.1f} s)", files.video.string(),
                                files.frames, files.seconds));
        if (!files.sheet.empty())
            console.say(fmt::format("wrote {}", files.sheet.string()));
        console.say(fmt::format("wrote {}", files.frameTimes.string()));
    } else {
        for (const std::string& line : unrecordedTimes.summaryLines())
            console.say(line);
    }
    if (written > 0)
        console.say(fmt::format("wrote {} frames to {}", written, options.framesDir));
    if (!options.screenshot.empty()) {
        try {
            screen.savePng(options.screenshot);
            console.say(fmt::format("wrote {}", options.screenshot));
        } catch (const std::exception& e) {
            std::cerr << fmt::format("refit run: {}\n", e.what());
            return 1;
        }
    }
    return 0;
}

} // namespace refit::host
