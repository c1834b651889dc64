// The main colour and texture as they are, without light: markers, dots, screens.
#shader Refit/Unlit
#tag RenderType Opaque
#queue 2000
#property _Color 1 1 1 1
#pass
#vertex
uniform vec4 _MainTex_ST;
out vec2 v_uv;
void main() {
    v_uv = refit_UV * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = refit_MVP * vec4(refit_Position, 1.0);
}
#fragment
uniform vec4 _Color;
uniform sampler2D _MainTex;
in vec2 v_uv;
void main() { refit_Target = texture(_MainTex, v_uv) * _Color; }
