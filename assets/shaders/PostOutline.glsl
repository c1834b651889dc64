// Turns the outline mask into an outline over the picture: pixels outside the mask that have
// mask within "_Thickness" pixels take "_OutlineColor"; everything else is left as it is.
#shader Hidden/PostOutline
#queue 2000
#property _OutlineColor 0.1 0.9 1 1
#property _Thickness 3
#pass
#blend alpha
#fragment
uniform sampler2D _MainTex;
uniform vec4 _OutlineColor;
uniform float _Thickness;
in vec2 v_uv;
// Eight directions at the full distance and four at half of it: enough to close the line
// around edges of any slope for widths of a few pixels.
const vec2 taps[12] = vec2[](vec2(1.0, 0.0), vec2(-1.0, 0.0), vec2(0.0, 1.0), vec2(0.0, -1.0),
                             vec2(0.7071, 0.7071), vec2(-0.7071, 0.7071), vec2(0.7071, -0.7071),
                             vec2(-0.7071, -0.7071), vec2(0.5, 0.0), vec2(-0.5, 0.0),
                             vec2(0.0, 0.5), vec2(0.0, -0.5));
// Unfiltered reads of the mask, each tap at the nearest whole pixel: a filtered read costs four.
float maskAt(ivec2 p, ivec2 size) {
    return texelFetch(_MainTex, clamp(p, ivec2(0), size - 1), 0).r;
}
void main() {
    ivec2 size = textureSize(_MainTex, 0);
    ivec2 here = ivec2(v_uv * vec2(size));
    if (maskAt(here, size) > 0.5)
        discard;
    float near = 0.0;
    for (int i = 0; i < 12; ++i)
        near = max(near, maskAt(here + ivec2(round(taps[i] * _Thickness)), size));
    if (near < 0.5)
        discard;
    refit_Target = _OutlineColor;
}
