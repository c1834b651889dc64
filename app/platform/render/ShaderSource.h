#pragma once
// The complete GLSL of a shader stage as a backend compiles it: the version line of the target,
// the standard uniforms, the vertex inputs or the fragment output, then the stage's own code.
// Our shaders are written in the common subset of GLSL 3.30 core and GLSL ES 3.00, so that the
// same text serves the desktop backend and a browser one.

#include <string>
#include <string_view>

namespace refit {

struct ShaderPass;

enum class GlslTarget { Core330, Es300 };
enum class ShaderStage { Vertex, Fragment };

// The stage of a pass; a pass without a vertex stage gets the standard image-pass one.
std::string stageSource(const ShaderPass& pass, ShaderStage stage, GlslTarget target);
// A stage from its own code alone (the backend's built-in programs).
std::string stageSource(std::string_view code, ShaderStage stage, GlslTarget target);

// The backend's built-in programs, the stages' own code.
namespace builtin {
extern const char* const ImageVertex;  // full-screen passes: v_uv from the quad
extern const char* const CopyFragment; // _MainTex as it is
extern const char* const LineVertex;   // world-space points through the camera
extern const char* const LineFragment; // _Color
extern const char* const UiFragment;   // UI quads: _MainTex (or its red as coverage) × _Color
} // namespace builtin

} // namespace refit
