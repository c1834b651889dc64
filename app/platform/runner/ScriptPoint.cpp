#include "platform/runner/ScriptPoint.h"

#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/runner/ScriptRunner.h"

#include <fmt/format.h>

#include <cmath>

namespace refit {

using nlohmann::json;

PointerFrames pointerFramesOf(World& world) {
    const Graphics& g = Graphics::of(world);
    Vec2 screen{static_cast<float>(g.screenWidth()), static_cast<float>(g.screenHeight())};
    PointerFrames frames{{{0, 0}, screen}, std::nullopt};
    if (const Camera* camera = Camera::main(world)) {
        // The viewport counts in the camera's image pixels from the bottom left; pointer points
        // in screen pixels from the top left.
        int w = camera->pixelWidth(), h = camera->pixelHeight();
        PixelRect v = camera->viewportFor(w, h);
        Vec2 scale =
            screen / Vec2(static_cast<float>(std::max(1, w)), static_cast<float>(std::max(1, h)));
        Vec2 min{static_cast<float>(v.x) * scale.x,
                 screen.y - static_cast<float>(v.y + v.height) * scale.y};
        frames.view = UiRect{min, min + Vec2(v.width, v.height) * scale};
    }
    return frames;
}

namespace {

// Two numbers from lo to hi as a vector; at names the pair, what its unit.
Vec2 pairOf(const json& v, double lo, double hi, const std::string& at, const std::string& what) {
    if (!v.is_array() || v.size() != 2)
        throw ScriptError(fmt::format("{}: expected [x, y] in {}", at, what));
    Vec2 p;
    for (int i = 0; i < 2; ++i) {
        const json& n = v[static_cast<std::size_t>(i)];
        if (!n.is_number() || !(n.get<double>() >= lo && n.get<double>() <= hi))
            throw ScriptError(fmt::format("{}/{}: expected {} from {} to {}, found {}", at, i, what,
                                          lo, hi, n.dump()));
        p[i] = static_cast<float>(n.get<double>());
    }
    return p;
}

// The frame a {"screen": ...} or {"view": ...} object names, and its pair.
struct Relative {
    UiRect frame;
    const json* pair;
    std::string at;
    std::string what;
};

Relative relativeOf(const json& v, const PointerFrames& frames, const std::string& at) {
    if (v.size() != 1 || !(v.contains("screen") || v.contains("view")))
        throw ScriptError(
            fmt::format("{}: expected [x, y] in pixels, {{\"screen\": [x, y]}} or {{\"view\": "
                        "[x, y]}} in fractions",
                        at));
    if (v.contains("screen"))
        return {frames.screen, &v["screen"], at + "/screen", "fractions of the screen"};
    if (!frames.view)
        throw ScriptError(
            fmt::format("{}/view: no main camera in the loaded scenes to take the view from", at));
    return {*frames.view, &v["view"], at + "/view", "fractions of the view"};
}

// Pixels within a generous bound, so that they convert to a float safely.
constexpr double MaxPixels = 1e6;

} // namespace

Vec2 scriptPoint(const json& value, const PointerFrames& frames, const std::string& at) {
    if (!value.is_object())
        return pairOf(value, -MaxPixels, MaxPixels, at, "screen pixels");
    Relative r = relativeOf(value, frames, at);
    Vec2 f = pairOf(*r.pair, 0, 1, r.at, r.what);
    return r.frame.min + f * r.frame.size();
}

Vec2 scriptOffset(const json& value, const PointerFrames& frames, const std::string& at) {
    if (!value.is_object())
        return pairOf(value, -MaxPixels, MaxPixels, at, "screen pixels");
    Relative r = relativeOf(value, frames, at);
    return pairOf(*r.pair, -1, 1, r.at, r.what) * r.frame.size();
}

} // namespace refit
