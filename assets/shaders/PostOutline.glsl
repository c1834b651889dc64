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
uniform vec4 _MainTex_TexelSize;
uniform vec4 _OutlineColor;
uniform float _Thickness;
in vec2 v_uv;
// Eight directions at the full distance and four at half of it: enough to close the line
// around edges of any slope for widths of a few pixels.
const vec2 taps[12] = vec2[](vec2(1.0, 0.0), vec2(-1.0, 0.0), vec2(0.0, 1.0), vec2(0.0, -1.0),
                             vec2(0.7071, 0.7071), vec2(-0.7071, 0.7071), vec2(0.7071, -0.7071),
                             vec2(-0.7071, -0.7071), vec2(0.5, 0.0), vec2(-0.5, 0.0),
                             vec2(0.0, 0.5), vec2(0.0, -0.5));
void main() {
    if (texture(_MainTex, v_uv).r > 0.5)
        discard;
    vec2 step = _Thickness * _MainTex_TexelSize.xy;
    float near = 0.0;
    for (int i = 0; i < 12; ++i)
        near = max(near, texture(_MainTex, v_uv + taps[i] * step).r);
    if (near < 0.5)
        discard;
    refit_Target = _OutlineColor;
}
