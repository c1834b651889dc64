// The glow added onto the camera's picture: the blurred glow image where it spreads beyond the
// sharp one (the halo around each object, not the object itself), times "_Intensity". Black glow
// adds nothing. Added by blending, so that the picture is read where it lies, not from a copy.
#shader Hidden/GlowComposite
#queue 2000
#property _Intensity 2
#pass
#blend add
#fragment
uniform sampler2D _GlowPrePassTex;
uniform sampler2D _GlowBlurredTex;
uniform float _Intensity;
in vec2 v_uv;
// The texel of a screen-sized image under this pixel, read without filtering (the sharp image
// has the screen's size; a filtered read there costs four).
vec4 texelAt(sampler2D image) {
    ivec2 size = textureSize(image, 0);
    return texelFetch(image, clamp(ivec2(v_uv * vec2(size)), ivec2(0), size - 1), 0);
}
void main() {
    vec3 sharp = texelAt(_GlowPrePassTex).rgb;
    vec3 blurred = texture(_GlowBlurredTex, v_uv).rgb;
    vec3 glow = max(blurred - sharp, vec3(0.0)) * _Intensity;
    refit_Target = vec4(glow, 0.0);
}
