/*
 * Computes square RGB images from seeded noise and returns them as PNG bytes. Fbm layers several
 * TiledNoise lattices; the two normal maps pass a height function to normalMap, which turns slopes
 * into colours, while the colour map fills its pixels directly. Every image ends in encode. Each
 * public function mixes its own constant into the seed, so one seed gives the three images
 * different noise. Within a function the noise objects draw from one Random, so building them in
 * another order changes the picture.
 */
#include "specimen/detail/FlintTextures.h"

#include "specimen/detail/PieceMesh.h"
#include "specimen/detail/Random.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace refit::specimen {

namespace {

constexpr double Pi = 3.14159265358979323846;

std::string encode(int size, int channels, const std::vector<std::uint8_t>& pixels) {
    std::string bytes;
    // The writer hands its output to this callback, which appends, so the result is right whether
    // the data comes in one piece or several.
    auto sink = [](void* context, void* data, int n) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(n));
    };
    if (!stbi_write_png_to_func(sink, &bytes, size, size, channels, pixels.data(), size * channels))
        throw std::runtime_error("a specimen texture could not be encoded");
    return bytes;
}

// Value noise on a lattice of `cells` per side that wraps, so the texture tiles.
class TiledNoise {
public:
    // Takes cells * cells draws, so a different cell count also shifts the numbers that later
    // noise gets from the same Random.
    TiledNoise(int cells, Random& random) : cells_(cells), values_(cells * cells) {
        for (double& v : values_)
            v = random.uniform();
    }
    double at(double x, double y) const { // x, y in [0, 1)
        double gx = x * cells_, gy = y * cells_;
        int ix = static_cast<int>(std::floor(gx)), iy = static_cast<int>(std::floor(gy));
        double fx = gx - ix, fy = gy - iy;
        // Smoothing makes the slope zero at lattice points, which avoids creases in the normal
        // maps. A fraction of 0.25 becomes 0.15625.
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        auto v = [&](int a, int b) {
            // Adding cells_ after the first remainder also brings negative indices into range.
            // With 4 cells, x = 0.9 lies between columns 3 and 4, and column 4 wraps to 0.
            a = ((a % cells_) + cells_) % cells_;
            b = ((b % cells_) + cells_) % cells_;
            return values_[static_cast<std::size_t>(a + cells_ * b)];
        };
        return (v(ix, iy) * (1 - fx) + v(ix + 1, iy) * fx) * (1 - fy) +
               (v(ix, iy + 1) * (1 - fx) + v(ix + 1, iy + 1) * fx) * fy;
    }

private:
    int cells_;
    std::vector<double> values_;
};

// Sums octaves of tiled noise.
struct Fbm {
    std::vector<TiledNoise> octaves;
    Fbm(int firstCells, int count, Random& random) {
        // Cell counts double, so 4 and 3 octaves give 4, 8 and 16. Each is a whole number of cells
        // per side, which keeps the sum tiling.
        for (int i = 0; i < count; ++i)
            octaves.emplace_back(firstCells << i, random);
    }
    double at(double x, double y) const {
        double sum = 0, amplitude = 1, total = 0;
        for (const auto& o : octaves) {
            sum += amplitude * o.at(x, y);
            total += amplitude;
            amplitude *= 0.55;
        }
        // A weighted mean, so the range does not grow with the number of octaves. Three octaves
        // divide by 1 + 0.55 + 0.3025 = 1.8525.
        return sum / total;
    }
};

// A height field to a tangent-space normal map (RGB); `wrap` samples across the edges.
template <typename Height>
std::string normalMap(int size, double strength, bool wrap, Height&& height) {
    // Heights are computed once up front, since each is read for several neighbouring pixels and
    // the height functions are costly.
    std::vector<double> h(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            h[static_cast<std::size_t>(x + size * y)] = height(x, y);
    auto at = [&](int x, int y) {
        if (wrap) {
            // Adding size first keeps x = -1 from giving a negative remainder; it becomes size -
            // 1.
            x = (x + size) % size;
            y = (y + size) % size;
        } else {
            x = std::clamp(x, 0, size - 1);
            y = std::clamp(y, 0, size - 1);
        }
        return h[static_cast<std::size_t>(x + size * y)];
    };
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double dx = (at(x + 1, y) - at(x - 1, y)) * 0.5 * strength;
            double dy = (at(x, y + 1) - at(x, y - 1)) * 0.5 * strength;
            double nx = -dx, ny = -dy, nz = 1;
            double l = std::sqrt(nx * nx + ny * ny + nz * nz);
            std::size_t i = static_cast<std::size_t>(x + size * y) * 3;
            // Maps components from -1..1 to 0..255. A flat spot gives 128, 128, 255.
            pixels[i] = static_cast<std::uint8_t>(std::lround((nx / l * 0.5 + 0.5) * 255));
            pixels[i + 1] = static_cast<std::uint8_t>(std::lround((ny / l * 0.5 + 0.5) * 255));
            pixels[i + 2] = static_cast<std::uint8_t>(std::lround((nz / l * 0.5 + 0.5) * 255));
        }
    return encode(size, 3, pixels);
}

} // namespace

std::string rippleNormalMap(int size, std::uint64_t seed) {
    Random random(seed ^ 0x5249504cull);
    Fbm wobble(4, 3, random);
    // The surface length covered by one pixel. Dividing the final height by it puts height and
    // pixel step in the same unit, so slopes do not depend on size.
    double texel = RippleSpan / size;
    return normalMap(size, 1.0, false, [&](int x, int y) {
        double u = (x + 0.5) / size, v = (y + 0.5) / size;
        double a = (u - 0.5) * RippleSpan, b = (v - 0.5) * RippleSpan;
        double r = std::sqrt(a * a + b * b);
        double theta = std::atan2(b, a);
        // Ripples widen away from the point of percussion and wander a little.
        double warped = r + 0.004 * (wobble.at(u, v) - 0.5) + 0.0015 * std::sin(5 * theta + 9 * r);
        // A full turn passes each time 1 + warped / 0.01 grows by a factor of e^0.16, about 1.17,
        // so the rings spread out with distance. The angle in warped is multiplied by a whole
        // number, so no seam shows where atan2 jumps from Pi to -Pi.
        double phase = 2 * Pi * std::log1p(warped / 0.01) / 0.16;
        // Flattens the ripples at the centre, where the angle has no meaning; at r = 0.015 they
        // reach about 63 percent.
        double fade = (1 - std::exp(-r / 0.015));
        // The noise expects coordinates below 1, so fmod folds the tripled ones back.
        double strength = 0.55 + 0.45 * wobble.at(std::fmod(u * 3, 1.0), std::fmod(v * 3, 1.0));
        double ripple = std::sin(phase) * fade * strength;
        // Fine hackles that run out from the point towards the margins.
        double hackle = 0.25 *
                        std::pow(std::max(0.0, std::sin(70 * theta + 4 * wobble.at(u, v))), 6) *
                        std::clamp((r - 0.12) / 0.2, 0.0, 1.0);
        // Hackles start at r = 0.12 and reach full height at 0.32; the sixth power leaves them as
        // narrow ridges.
        return (ripple * 0.0016 + hackle * 0.0008) / texel;
    });
}

std::string cortexNormalMap(int size, std::uint64_t seed) {
    Random random(seed ^ 0x434f5254ull);
    Fbm relief(4, 5, random);
    Fbm pits(16, 2, random);
    // Both noise fields tile, so slopes at an edge are taken across to the opposite edge and no
    // seam appears.
    return normalMap(size, 9.0, true, [&](int x, int y) {
        double u = static_cast<double>(x) / size, v = static_cast<double>(y) / size;
        double p = pits.at(u, v);
        // Only noise above 0.62 digs a pit: 0.72 lowers the surface by 0.08, while 0.5 leaves it
        // alone.
        return relief.at(u, v) - 0.8 * std::max(0.0, p - 0.62);
    });
}

std::string cortexColourMap(int size, std::uint64_t seed) {
    Random random(seed ^ 0x434f4c52ull);
    Fbm blotch(3, 4, random);
    Fbm grain(32, 2, random);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double u = static_cast<double>(x) / size, v = static_cast<double>(y) / size;
            double b = blotch.at(u, v), g = grain.at(u, v);
            // Chalk white to a buff stain, with a grey grain.
            double ochre = std::clamp((b - 0.45) * 2.2, 0.0, 1.0);
            double shade = 0.86 + 0.14 * (g - 0.5);
            // Blue falls most and red least as the stain grows. At full ochre the colour before
            // shading is 0.87, 0.76, 0.57.
            double rgb[3] = {(0.93 - 0.06 * ochre) * shade, (0.90 - 0.14 * ochre) * shade,
                             (0.83 - 0.26 * ochre) * shade};
            std::size_t i = static_cast<std::size_t>(x + size * y) * 3;
            // The clamp keeps the rounded value within a byte, which would otherwise wrap round.
            for (int c = 0; c < 3; ++c)
                pixels[i + static_cast<std::size_t>(c)] =
                    static_cast<std::uint8_t>(std::lround(std::clamp(rgb[c], 0.0, 1.0) * 255));
        }
    return encode(size, 3, pixels);
}

} // namespace refit::specimen
