// The outline material, meant for a renderer's second slot: the geometry pushed out along its
// normals by "_Outline" (object units) and drawn from the inside in "_OutlineColor", so that a
// rim shows around the object. A width of 0 draws nothing.
#shader Refit/Outline
#tag RenderType Opaque
#queue 2000
#property _Outline 0
#property _OutlineColor 1 0.55 0 1
#pass
#cull front
#vertex
uniform float _Outline;
void main() {
    vec3 p = refit_Position + normalize(refit_Normal) * max(_Outline, 0.0);
    gl_Position = refit_MVP * vec4(p, 1.0);
}
#fragment
uniform float _Outline;
uniform vec4 _OutlineColor;
void main() {
    if (_Outline <= 0.0)
        discard;
    refit_Target = _OutlineColor;
}
