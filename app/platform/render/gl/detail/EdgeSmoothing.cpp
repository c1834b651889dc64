/*
 * Holds the GLSL text of a one-pass fragment stage. It compares the luma of a pixel with its four
 * diagonal neighbours, returns the pixel untouched when they are close, and otherwise averages
 * samples along the edge. The text writes refit_Target without declaring it, so a prelude must
 * supply that output before it compiles.
 */
#include "platform/render/gl/detail/EdgeSmoothing.h"

namespace refit::detail {

// With a brightest luma of 0.8 the contrast threshold is 0.1; below 0.4 the floor of 0.05 takes
// over. The reduce term is at least 1/128, so a direction with a zero component does not divide by
// zero. Clamping to 8 texels keeps the outer taps within 4 texels of the pixel on each axis.
const char* const EdgeSmoothingFragment = R"(uniform sampler2D _MainTex;
uniform vec2 _Texel;
in vec2 v_uv;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    // The neighbourhood by whole texels: no filtering, the cheapest reads there are.
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(_MainTex, 0) - 1;
    vec4 centre = texelFetch(_MainTex, p, 0);
    float m = luma(centre.rgb);
    float nw = luma(texelFetch(_MainTex, clamp(p + ivec2(-1, -1), ivec2(0), last), 0).rgb);
    float ne = luma(texelFetch(_MainTex, clamp(p + ivec2(1, -1), ivec2(0), last), 0).rgb);
    float sw = luma(texelFetch(_MainTex, clamp(p + ivec2(-1, 1), ivec2(0), last), 0).rgb);
    float se = luma(texelFetch(_MainTex, clamp(p + ivec2(1, 1), ivec2(0), last), 0).rgb);
    float lo = min(m, min(min(nw, ne), min(sw, se)));
    float hi = max(m, max(max(nw, ne), max(sw, se)));
    // Low contrast (textures, gradients, noise in the camera picture) is not an edge: blending
    // it would only blur.
    if (hi - lo < max(0.05, hi * 0.125)) {
        refit_Target = centre;
        return;
    }
    // The edge runs across the luma gradient; the blend samples along it.
    vec2 dir = vec2((sw + se) - (nw + ne), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-8.0), vec2(8.0)) * _Texel;
    vec3 inner = 0.5 * (texture(_MainTex, v_uv - dir / 6.0).rgb +
                        texture(_MainTex, v_uv + dir / 6.0).rgb);
    vec3 outer = 0.5 * inner + 0.25 * (texture(_MainTex, v_uv - dir * 0.5).rgb +
                                       texture(_MainTex, v_uv + dir * 0.5).rgb);
    // The wide blend crossed another edge when it leaves the neighbourhood's range.
    float o = luma(outer);
    refit_Target = vec4(o < lo || o > hi ? inner : outer, centre.a);
}
)";

} // namespace refit::detail
