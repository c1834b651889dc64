/*
 * Supplies the GLSL text that surrounds a shader's own code. stageSource joins the version header,
 * the standard uniforms, the stage's inputs or output and finally the code, so shaders use the
 * refit_ names without declaring them. The built-in stages are bodies of the same kind and need
 * the same prefix.
 */
#include "platform/render/ShaderSource.h"

#include "platform/render/Shader.h"

namespace refit {

namespace builtin {

// Uses the position's x and y directly as clip coordinates, so geometry from -1 to 1 fills the
// viewport without a matrix.
const char* const ImageVertex = R"(out vec2 v_uv;
void main() {
    v_uv = refit_UV;
    gl_Position = vec4(refit_Position.xy, 0.0, 1.0);
}
)";

const char* const CopyFragment = R"(uniform sampler2D _MainTex;
in vec2 v_uv;
void main() { refit_Target = texture(_MainTex, v_uv); }
)";

const char* const LineVertex = R"(void main() {
    gl_Position = refit_Projection * refit_View * vec4(refit_Position, 1.0);
}
)";

const char* const LineFragment = R"(uniform vec4 _Color;
void main() { refit_Target = _Color; }
)";

// With _Coverage above 0.5 the texture's red channel acts as opacity over white: red 0.5 and a
// _Color alpha of 0.8 give alpha 0.4.
const char* const UiFragment = R"(uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _Coverage;
in vec2 v_uv;
void main() {
    vec4 t = texture(_MainTex, v_uv);
    if (_Coverage > 0.5)
        t = vec4(1.0, 1.0, 1.0, t.r);
    refit_Target = t * _Color;
}
)";

} // namespace builtin

namespace {

const char* const Uniforms = R"(uniform mat4 refit_Model;
uniform mat4 refit_View;
uniform mat4 refit_Projection;
uniform mat4 refit_MVP;
uniform mat3 refit_NormalMatrix;
uniform vec3 refit_LightDir;
uniform vec3 refit_LightColor;
uniform vec3 refit_Ambient;
uniform vec3 refit_CameraPos;
uniform vec4 refit_ScreenParams;
)";

// Vertex buffers have to be bound to these locations.
const char* const VertexInputs = R"(layout(location = 0) in vec3 refit_Position;
layout(location = 1) in vec3 refit_Normal;
layout(location = 2) in vec2 refit_UV;
)";

const char* const FragmentOutput = "layout(location = 0) out vec4 refit_Target;\n";

std::string head(GlslTarget target) {
    // GLSL ES has no default float precision in fragment stages; both stages declare the same
    // one so that the uniforms they share match.
    return target == GlslTarget::Core330
               ? std::string("#version 330 core\n")
               : std::string("#version 300 es\nprecision highp float;\nprecision highp int;\n");
}

} // namespace

std::string stageSource(std::string_view code, ShaderStage stage, GlslTarget target) {
    // The header goes first because GLSL allows only blanks and comments before #version.
    std::string out = head(target) + Uniforms;
    out += stage == ShaderStage::Vertex ? VertexInputs : FragmentOutput;
    out += code;
    return out;
}

std::string stageSource(const ShaderPass& pass, ShaderStage stage, GlslTarget target) {
    if (stage == ShaderStage::Fragment)
        return stageSource(pass.fragment, stage, target);
    return stageSource(pass.vertex.empty() ? std::string_view(builtin::ImageVertex)
                                           : std::string_view(pass.vertex),
                       stage, target);
}

} // namespace refit
