#pragma once
// What the UI toolkit hands the renderer each frame: textured, coloured quads in screen pixels
// (origin at the top left), in drawing order. The renderer draws the list over the 3D view.

#include "platform/math/Types.h"
#include "platform/render/Texture.h"

#include <memory>
#include <vector>

namespace refit {

struct UiQuad {
    Vec2 min{0}; // top-left corner, pixels
    Vec2 max{0}; // bottom-right corner, pixels
    Vec2 uvMin{0, 0};
    Vec2 uvMax{1, 1};
    Rgba color{1, 1, 1, 1};
    std::shared_ptr<Texture> texture; // none: a plain colour
    // A single-channel texture used as coverage (glyphs): colour × texture red channel.
    bool alphaTexture = false;
    // Clip rectangle in pixels; empty (max <= min) means none.
    Vec2 clipMin{0};
    Vec2 clipMax{0};
};

struct UiDrawList {
    std::vector<UiQuad> quads;
    void clear() { quads.clear(); }
};

} // namespace refit
