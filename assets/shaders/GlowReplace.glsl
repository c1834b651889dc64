// What the glow camera draws in place of every surface tagged "Glowable": the object's
// "_GlowColor", nothing else.
#shader Hidden/GlowReplace
#tag Glowable True
#queue 2000
#property _GlowColor 0 0 0 0
#pass
#vertex
void main() { gl_Position = refit_MVP * vec4(refit_Position, 1.0); }
#fragment
uniform vec4 _GlowColor;
void main() { refit_Target = _GlowColor; }
