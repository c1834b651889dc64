// A separable Gaussian blur: pass 0 along x, pass 1 along y, the taps "_BlurSize" apart (in
// texture coordinates).
#shader Hidden/Blur
#queue 2000
#common
// Five taps a pass: with bilinear filtering and taps 1.5 texels apart each one reads two texels.
const float weights[3] = float[](0.30, 0.25, 0.10);
#pass Horizontal
#fragment
uniform sampler2D _MainTex;
uniform vec4 _BlurSize;
in vec2 v_uv;
void main() {
    vec4 sum = texture(_MainTex, v_uv) * weights[0];
    for (int i = 1; i < 3; ++i) {
        vec2 offset = vec2(_BlurSize.x * float(i), 0.0);
        sum += (texture(_MainTex, v_uv + offset) + texture(_MainTex, v_uv - offset)) * weights[i];
    }
    refit_Target = sum;
}
#pass Vertical
#fragment
uniform sampler2D _MainTex;
uniform vec4 _BlurSize;
in vec2 v_uv;
void main() {
    vec4 sum = texture(_MainTex, v_uv) * weights[0];
    for (int i = 1; i < 3; ++i) {
        vec2 offset = vec2(0.0, _BlurSize.y * float(i));
        sum += (texture(_MainTex, v_uv + offset) + texture(_MainTex, v_uv - offset)) * weights[i];
    }
    refit_Target = sum;
}
