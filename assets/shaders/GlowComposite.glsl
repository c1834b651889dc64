// The camera's picture plus the glow: the blurred glow image where it spreads beyond the sharp
// one (the halo around each object, not the object itself), times "_Intensity". Black glow adds
// nothing.
#shader Hidden/GlowComposite
#queue 2000
#property _Intensity 2
#pass
#fragment
uniform sampler2D _MainTex;
uniform sampler2D _GlowPrePassTex;
uniform sampler2D _GlowBlurredTex;
uniform float _Intensity;
in vec2 v_uv;
void main() {
    vec4 picture = texture(_MainTex, v_uv);
    vec3 sharp = texture(_GlowPrePassTex, v_uv).rgb;
    vec3 blurred = texture(_GlowBlurredTex, v_uv).rgb;
    vec3 glow = max(blurred - sharp, vec3(0.0)) * _Intensity;
    refit_Target = vec4(picture.rgb + glow, picture.a);
}
