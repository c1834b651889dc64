// The exhibit's default surface: the main colour and texture lit by the directional light.
#shader Refit/Lit
#tag Glowable True
#tag RenderType Opaque
#queue 2000
#property _Color 1 1 1 1
#property _GlowColor 0 0 0 0
#pass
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
