#include "refit/InputSteps.h"

#include "platform/input/Input.h"
#include "platform/render/Graphics.h"
#include "platform/runner/ScriptPoint.h"
#include "platform/runner/ScriptRunner.h"
#include "platform/ui/toolkit/UiSystem.h"
#include "refit/Run.h"

#include <fmt/format.h>
#include <glm/trigonometric.hpp>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace refit::host {

using nlohmann::json;

namespace {

// The centre of a UI element by its path, or a point as scriptPoint reads it (pixels, or
// fractions of the screen or of the main camera's view); at is its JSON location in the step.
Vec2 pointOf(ScriptRunner& runner, const json& where, const std::string& at) {
    if (where.is_array() || where.is_object())
        return scriptPoint(where, pointerFramesOf(runner.world()), at);
    if (!where.is_string())
        throw ScriptError(fmt::format("{}: expected a UI element's path, a screen point [x, y] or "
                                      "{{\"screen\": [x, y]}} or {{\"view\": [x, y]}}",
                                      at));
    SceneObject& o = runner.resolveObject(where.get<std::string>());
    UiRect r = UiSystem::of(runner.world()).screenRectOf(o);
    if (r.empty())
        throw ScriptError(fmt::format("\"{}\" has no area on the screen (not laid out, or hidden)",
                                      where.get<std::string>()));
    return r.center();
}

int framesOf(const json& step, int fallback) {
    if (!step.contains("frames"))
        return fallback;
    constexpr std::int64_t MaxFrames = 100000;
    if (!step["frames"].is_number_integer() || step["frames"].get<std::int64_t>() < 1 ||
        step["frames"].get<std::int64_t>() > MaxFrames)
        throw ScriptError(fmt::format("\"frames\" must be a whole number from 1 to {}", MaxFrames));
    return static_cast<int>(step["frames"].get<std::int64_t>());
}

void stepFrames(ScriptRunner& runner, int frames) {
    runner.advance(frames);
}

void only(const json& step, std::initializer_list<const char*> keys) {
    ScriptRunner::allowKeys(step, keys);
}

float numberOf(const json& step, const char* key, float fallback) {
    if (!step.contains(key))
        return fallback;
    if (!step[key].is_number())
        throw ScriptError(fmt::format("\"{}\" must be a number", key));
    return step[key].get<float>();
}

// Two fingers about centre, spread pixels apart on a line at degrees (counter-clockwise on the
// screen, whose y points down).
std::vector<Vec2> fingerPair(Vec2 centre, float spread, float degrees) {
    float a = glm::radians(degrees);
    Vec2 half = 0.5f * spread * Vec2(std::cos(a), -std::sin(a));
    return {centre - half, centre + half};
}

// Down at the first pair for a frame, through the pairs a frame each, up for a frame.
void twoFingerGesture(ScriptRunner& r, const std::vector<std::vector<Vec2>>& pairs) {
    Input& input = Input::of(r.world());
    for (auto& p : pairs) {
        input.setTouches(p);
        stepFrames(r, 1);
    }
    input.setTouches({});
    stepFrames(r, 1);
}

} // namespace

void registerInputSteps() {
    // Press and release over an element, a frame each: what a tap on a button does.
    ScriptRunner::registerStep("click", [](ScriptRunner& r, const json& step) {
        only(step, {"click"});
        Vec2 p = pointOf(r, step["click"], "/click");
        Input& input = Input::of(r.world());
        input.pointerMove(p);
        input.pointerDown(p);
        stepFrames(r, 1);
        input.pointerUp(p);
        stepFrames(r, 1);
    });
    ScriptRunner::registerStep("press", [](ScriptRunner& r, const json& step) {
        only(step, {"press"});
        Vec2 p = pointOf(r, step["press"], "/press");
        Input::of(r.world()).pointerMove(p);
        Input::of(r.world()).pointerDown(p);
    });
    ScriptRunner::registerStep("release", [](ScriptRunner& r, const json& step) {
        only(step, {"release"});
        Input::of(r.world()).pointerUp(pointOf(r, step["release"], "/release"));
    });
    ScriptRunner::registerStep("pointer", [](ScriptRunner& r, const json& step) {
        only(step, {"pointer"});
        Input::of(r.world()).pointerMove(pointOf(r, step["pointer"], "/pointer"));
    });
    // Press on an element (or a point), move by an offset over some frames, release.
    ScriptRunner::registerStep("drag", [](ScriptRunner& r, const json& step) {
        only(step, {"drag", "by", "frames"});
        Vec2 from = pointOf(r, step["drag"], "/drag");
        if (!step.contains("by"))
            throw ScriptError("a drag needs \"by\": [dx, dy] in pixels, or {\"screen\": [dx, dy]} "
                              "or {\"view\": [dx, dy]} in fractions");
        Vec2 by = scriptOffset(step["by"], pointerFramesOf(r.world()), "/by");
        int frames = framesOf(step, 10);
        Input& input = Input::of(r.world());
        // The pointer comes to rest where the drag starts before it goes down, as a hand does:
        // otherwise the jump to the start counts as movement of the drag's first frame.
        input.pointerMove(from);
        stepFrames(r, 1);
        input.pointerDown(from);
        stepFrames(r, 1);
        for (int i = 1; i <= frames; ++i) {
            input.pointerMove(from + by * (static_cast<float>(i) / static_cast<float>(frames)));
            stepFrames(r, 1);
        }
        input.pointerUp(from + by);
        stepFrames(r, 1);
    });
    // The fingers on the screen now: a list of [x, y]; [] lifts them all.
    ScriptRunner::registerStep("touches", [](ScriptRunner& r, const json& step) {
        only(step, {"touches"});
        if (!step["touches"].is_array())
            throw ScriptError("\"touches\" lists finger positions [x, y]");
        std::vector<Vec2> fingers;
        for (std::size_t i = 0; i < step["touches"].size(); ++i)
            fingers.push_back(pointOf(r, step["touches"][i], fmt::format("/touches/{}", i)));
        Input::of(r.world()).setTouches(fingers);
    });
    // Fingers by id with their phase: began, moved, stationary, ended or canceled.
    ScriptRunner::registerStep("touch", [](ScriptRunner& r, const json& step) {
        only(step, {"touch"});
        if (!step["touch"].is_array())
            throw ScriptError("\"touch\" lists fingers {\"id\": n, \"at\": [x, y], \"phase\": p}");
        Input& input = Input::of(r.world());
        for (std::size_t i = 0; i < step["touch"].size(); ++i) {
            const json& f = step["touch"][i];
            if (!f.is_object() || !f.contains("id") || !f["id"].is_number_integer() ||
                !f.contains("phase") || !f["phase"].is_string())
                throw ScriptError("a finger is {\"id\": n, \"at\": [x, y], \"phase\": p}");
            ScriptRunner::allowKeys(f, {"id", "at", "phase"});
            int id = f["id"].get<int>();
            std::string phase = f["phase"].get<std::string>();
            auto at = [&] {
                if (!f.contains("at"))
                    throw ScriptError(fmt::format("finger {} {} needs \"at\"", id, phase));
                return pointOf(r, f["at"], fmt::format("/touch/{}/at", i));
            };
            if (phase == "began")
                input.touchDown(id, at());
            else if (phase == "moved")
                input.touchMove(id, at());
            else if (phase == "ended")
                input.touchUp(id);
            else if (phase == "canceled")
                input.touchCancel(id);
            else if (phase != "stationary")
                throw ScriptError(fmt::format("unknown finger phase \"{}\" (began, moved, "
                                              "stationary, ended, canceled)",
                                              phase));
        }
    });
    // Two fingers about a point spread from one distance to another over some frames.
    ScriptRunner::registerStep("pinch", [](ScriptRunner& r, const json& step) {
        only(step, {"pinch", "from", "to", "degrees", "frames"});
        Vec2 centre = pointOf(r, step["pinch"], "/pinch");
        float from = numberOf(step, "from", 200), to = numberOf(step, "to", 400);
        float degrees = numberOf(step, "degrees", 0);
        int frames = framesOf(step, 10);
        std::vector<std::vector<Vec2>> pairs;
        for (int i = 0; i <= frames; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(frames);
            pairs.push_back(fingerPair(centre, from + (to - from) * t, degrees));
        }
        twoFingerGesture(r, pairs);
    });
    // Two fingers about a point turned by some degrees (counter-clockwise) over some frames.
    ScriptRunner::registerStep("twist", [](ScriptRunner& r, const json& step) {
        only(step, {"twist", "radius", "degrees", "frames"});
        Vec2 centre = pointOf(r, step["twist"], "/twist");
        float radius = numberOf(step, "radius", 100), degrees = numberOf(step, "degrees", 45);
        int frames = framesOf(step, 10);
        std::vector<std::vector<Vec2>> pairs;
        for (int i = 0; i <= frames; ++i)
            pairs.push_back(fingerPair(
                centre, 2 * radius, degrees * static_cast<float>(i) / static_cast<float>(frames)));
        twoFingerGesture(r, pairs);
    });
    ScriptRunner::registerStep("key", [](ScriptRunner& r, const json& step) {
        only(step, {"key", "down"});
        if (!step["key"].is_string() || !step.contains("down") || !step["down"].is_boolean())
            throw ScriptError("a key step needs \"key\": \"Name\" and \"down\": true or false");
        if (step["down"].get<bool>())
            Input::of(r.world()).keyDown(step["key"].get<std::string>());
        else
            Input::of(r.world()).keyUp(step["key"].get<std::string>());
    });
    ScriptRunner::registerStep("screen", [](ScriptRunner& r, const json& step) {
        only(step, {"screen"});
        const json& s = step["screen"];
        auto side = [](const json& v) {
            return v.is_number_integer() && v.get<std::int64_t>() >= MinScreenSide &&
                   v.get<std::int64_t>() <= MaxScreenSide;
        };
        if (!s.is_array() || s.size() != 2 || !side(s[0]) || !side(s[1]) ||
            s[0].get<long>() * s[1].get<long>() > MaxScreenPixels)
            throw ScriptError(fmt::format("\"screen\" is [width, height] in pixels, {} to {} "
                                          "each and {} in all at most",
                                          MinScreenSide, MaxScreenSide, MaxScreenPixels));
        Graphics::of(r.world()).setScreenSize(s[0].get<int>(), s[1].get<int>());
    });
}

} // namespace refit::host
