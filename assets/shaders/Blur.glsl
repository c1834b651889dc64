// A separable Gaussian blur: pass 0 along x, pass 1 along y. "_BlurSize" is one and a half
// texels of the image blurred (in texture coordinates); the nine-texel kernel (binomial weights,
// sigma about 1.7 texels) is read in five taps, each pair of outer texels in one filtered read
// placed between them by their weights.
#shader Hidden/Blur
#queue 2000
#common
const float weights[3] = float[](0.2270270270, 0.3162162162, 0.0702702703);
// The taps' distances from the centre in units of "_BlurSize": 1.3846 and 3.2308 texels.
const float spread[3] = float[](0.0, 0.9230769231, 2.1538461538);
#pass Horizontal
#fragment
uniform sampler2D _MainTex;
uniform vec4 _BlurSize;
in vec2 v_uv;
void main() {
    vec4 sum = texture(_MainTex, v_uv) * weights[0];
    for (int i = 1; i < 3; ++i) {
        vec2 offset = vec2(_BlurSize.x * spread[i], 0.0);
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
        vec2 offset = vec2(0.0, _BlurSize.y * spread[i]);
        sum += (texture(_MainTex, v_uv + offset) + texture(_MainTex, v_uv - offset)) * weights[i];
    }
    refit_Target = sum;
}
