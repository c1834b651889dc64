#pragma once
// The fragment stage of the screen's edge smoothing: where the luma of a pixel's neighbourhood
// changes sharply, the pixel is blended with samples along the edge's direction; flat areas
// keep their pixel. One pass, nine taps, reading a copy of the picture with linear filtering.

namespace refit::detail {

extern const char* const EdgeSmoothingFragment; // _MainTex: the picture; _Texel: 1 / its size

} // namespace refit::detail
