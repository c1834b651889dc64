// The lit surface blended over what is behind it by the alpha of its colour.
#shader Refit/Transparent
#tag Glowable True
#tag RenderType Transparent
#queue 3000
#property _Color 1 1 1 0.5
#property _GlowColor 0 0 0 0
#pass
#zwrite off
#blend alpha
#vertex
uniform vec4 _MainTex_ST;
out vec3 v_normal;
out vec2 v_uv;
void main() {
    vec4 world = refit_Model * vec4(refit_Position, 1.0);
    v_normal = refit_NormalMatrix * refit_Normal;
    v_uv = refit_UV * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = refit_Projection * refit_View * world;
}
#fragment
#include "Lighting.glsli"
uniform vec4 _Color;
uniform sampler2D _MainTex;
in vec3 v_normal;
in vec2 v_uv;
void main() {
    vec4 albedo = texture(_MainTex, v_uv) * _Color;
    refit_Target = vec4(albedo.rgb * surfaceLight(v_normal), albedo.a);
}
