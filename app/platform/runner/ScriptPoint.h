#pragma once
// Where a script's pointer steps act. A point or an offset is given in screen pixels ([x, y],
// from the top left, y down), in fractions of the screen ({"screen": [x, y]}) or in fractions of
// the main camera's view ({"view": [x, y]}: the rectangle the scene is drawn into, smaller than
// the screen when the view is framed beside the interface). Fractions keep a script's taps on the
// same thing whatever the screen's size and shape; pixels stay for scripts written for one screen.

#include "platform/scene/World.h"
#include "platform/ui/toolkit/UiRect.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace refit {

// The screen and the main camera's view on it, in pixels from the screen's top left. No view
// when there is no main camera.
struct PointerFrames {
    UiRect screen;
    std::optional<UiRect> view;
};

// The frames as they are now: the input's screen size and the main camera's viewport.
PointerFrames pointerFramesOf(World& world);

// A point: [x, y] in pixels, or {"screen": [x, y]} or {"view": [x, y]} with fractions from 0 to 1
// from the frame's top left. Throws ScriptError naming the value's JSON location, `at` and below
// ("/drag/view/1: ..."), and what was expected.
Vec2 scriptPoint(const nlohmann::json& value, const PointerFrames& frames, const std::string& at);

// An offset: [dx, dy] in pixels, or {"screen": [dx, dy]} or {"view": [dx, dy]} with fractions
// from -1 to 1 of the frame's width and height. Throws as scriptPoint does.
Vec2 scriptOffset(const nlohmann::json& value, const PointerFrames& frames, const std::string& at);

} // namespace refit
