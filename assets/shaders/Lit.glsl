// The exhibit's default surface: the main colour and texture lit by the directional light. A
// material may add gloss (a highlight and a rim that reflects the surroundings), relief from a
// normal texture (its tangent frame taken from the screen-space derivatives, so meshes need no
// tangents) and translucency (light coming through where the surface faces away from the light,
// strongest at grazing angles, as at the thin edges of flint).
#shader Refit/Lit
#tag Glowable True
#tag RenderType Opaque
#queue 2000
#property _Color 1 1 1 1
#property _GlowColor 0 0 0 0
#property _Glossiness 0
#property _BumpScale 0
#property _Translucency 0
#pass
#vertex
uniform vec4 _MainTex_ST;
out vec3 v_normal;
out vec2 v_uv;
out vec3 v_world;
void main() {
    vec4 world = refit_Model * vec4(refit_Position, 1.0);
    v_normal = refit_NormalMatrix * refit_Normal;
    v_uv = refit_UV * _MainTex_ST.xy + _MainTex_ST.zw;
    v_world = world.xyz;
    gl_Position = refit_Projection * refit_View * world;
}
#fragment
#include "Lighting.glsli"
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform sampler2D _BumpMap;
uniform float _Glossiness;
uniform float _BumpScale;
uniform float _Translucency;
in vec3 v_normal;
in vec2 v_uv;
in vec3 v_world;
void main() {
    vec4 albedo = texture(_MainTex, v_uv) * _Color;
    if (_Glossiness <= 0.0 && _BumpScale <= 0.0 && _Translucency <= 0.0) {
        refit_Target = vec4(albedo.rgb * surfaceLight(v_normal), albedo.a);
        return;
    }
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing)
        n = -n;
    if (_BumpScale > 0.0) {
        vec3 dp1 = dFdx(v_world), dp2 = dFdy(v_world);
        vec2 duv1 = dFdx(v_uv), duv2 = dFdy(v_uv);
        vec3 dp2perp = cross(dp2, n), dp1perp = cross(n, dp1);
        vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
        vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
        float frame = inversesqrt(max(max(dot(t, t), dot(b, b)), 1e-24));
        vec3 relief = texture(_BumpMap, v_uv).xyz * 2.0 - 1.0;
        relief.xy *= _BumpScale;
        n = normalize(mat3(t * frame, b * frame, n) * relief);
    }
    vec3 l = normalize(refit_LightDir);
    vec3 v = normalize(refit_CameraPos - v_world);
    float facing = max(dot(n, v), 0.0);
    vec3 colour = albedo.rgb * (refit_Ambient + refit_LightColor * max(dot(n, l), 0.0));
    if (_Glossiness > 0.0) {
        float power = exp2(3.0 + 7.0 * _Glossiness);
        float fresnel = 0.04 + 0.96 * pow(1.0 - facing, 5.0);
        float highlight = pow(max(dot(n, normalize(l + v)), 0.0), power) * (power + 8.0) / 40.0;
        colour += refit_LightColor * highlight * _Glossiness * (0.06 + fresnel) +
                  refit_Ambient * fresnel * _Glossiness * 0.8;
    }
    if (_Translucency > 0.0) {
        float through = pow(max(dot(v, -l), 0.0), 2.0) * 0.6 + max(dot(-n, l), 0.0) * 0.4;
        float edge = pow(1.0 - facing, 2.0);
        colour += vec3(0.50, 0.33, 0.16) * refit_LightColor * through * edge * _Translucency;
    }
    refit_Target = vec4(colour, albedo.a);
}
