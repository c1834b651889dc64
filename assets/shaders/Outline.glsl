// The outline material, meant for a renderer's second slot: the geometry pushed out along its
// normals by "_Outline" (object units) and drawn from the inside in "_OutlineColor", so that a
// rim shows around the object. A width of 0 draws nothing: the shell collapses to a point off
// screen in the vertex stage, so that no pixel is rasterised for it and the fragment stage needs
// no discard, which would keep the rasterizer from testing depth before shading.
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
    if (_Outline <= 0.0) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        return;
    }
    vec3 p = refit_Position + normalize(refit_Normal) * _Outline;
    gl_Position = refit_MVP * vec4(p, 1.0);
}
#fragment
uniform vec4 _OutlineColor;
void main() { refit_Target = _OutlineColor; }
