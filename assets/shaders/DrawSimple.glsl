// The post-process outline's mask: every object drawn in plain white, its front faces only (a
// closed surface covers the same pixels with them, for half the triangles).
#shader Hidden/DrawSimple
#queue 2000
#pass
#vertex
void main() { gl_Position = refit_MVP * vec4(refit_Position, 1.0); }
#fragment
void main() { refit_Target = vec4(1.0); }
