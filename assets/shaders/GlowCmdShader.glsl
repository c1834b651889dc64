// Draws a renderer's geometry in the global colour "_GlowColor" (the command-list glow sets it
// before each object).
#shader Hidden/GlowCmdShader
#queue 2000
#pass
#vertex
void main() { gl_Position = refit_MVP * vec4(refit_Position, 1.0); }
#fragment
uniform vec4 _GlowColor;
void main() { refit_Target = _GlowColor; }
