#pragma once
// The blur of the glow images, shared by GlowPrePass and GlowController, and where the glow
// shows, shared with GlowComposite.
//
// The blurred image is a quarter of the screen's size and blurred once across and once down
// by "Hidden/Blur" (a nine-texel kernel read in five filtered taps): the halo of four double
// passes at half size, for a small share of their pixels. Every pass is limited to the area
// round the glowing objects, which the producer publishes as the global vector "_GlowRect"
// (left, bottom, right, top as fractions of the image) so that the composite stays there too.

#include "platform/math/Types.h"
#include "platform/render/PixelRect.h"

#include <algorithm>

namespace refit::detail {

// The size of the blurred image for a screen dimension: a quarter, at least one pixel.
inline int blurredSize(int screenSize) {
    return std::max(1, screenSize >> 2);
}

// How far, in blurred texels, the downsample and the two blur passes carry a lit pixel: taps up
// to 3.23 texels out, each reading two texels, and a texel of rounding.
constexpr int BlurReach = 6;

// The rectangle of the blurred image (blurWidth × blurHeight) that the glow drawn in
// glowRect of the screen-sized image (width × height) reaches.
PixelRect blurArea(const PixelRect& glowRect, int width, int height, int blurWidth, int blurHeight);

// The global vector through which the producer tells the composite where the glow is.
constexpr const char* GlowRectProperty = "_GlowRect";

} // namespace refit::detail
