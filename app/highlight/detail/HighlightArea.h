#pragma once
// Rectangles of the highlights' images: the same area at another image size, and as fractions
// of the image (how the glow's area travels to the composite as a shader vector). Where the
// highlighted objects are comes from ScreenArea.

#include "platform/math/Types.h"
#include "platform/render/PixelRect.h"

namespace refit::detail {

// A rectangle of an image of fromWidth × fromHeight as the rectangle of an image of
// toWidth × toHeight that covers the same area, rounded outwards.
PixelRect scaleRect(const PixelRect& r, int fromWidth, int fromHeight, int toWidth, int toHeight);

// A rectangle as fractions of its image's size (x0, y0, x1, y1), and back, rounded outwards.
Vec4 rectToUv(const PixelRect& r, int width, int height);
PixelRect uvToRect(const Vec4& uv, int width, int height);

} // namespace refit::detail
