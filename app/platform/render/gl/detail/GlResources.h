#pragma once
// The device objects behind engine resources: render images (framebuffer, colour texture, depth,
// and the multisampled buffers they resolve from), uploaded meshes and textures, and linked
// shader programs with their uniforms sorted by what feeds them.

#include "platform/math/Types.h"
#include "platform/render/RenderImage.h"
#include "platform/render/gl/detail/Gl.h"

#include <memory>
#include <string>
#include <vector>

namespace refit {
class Mesh;
class Shader;
struct ShaderPass;
} // namespace refit

namespace refit::detail {

// False once the process has begun to exit: device objects then go without GL calls, since the
// context may already be gone.
bool glAlive();
void markGlAlive();

struct GlImage : RenderImage::DeviceData {
    GLuint fbo = 0;
    GLuint color = 0; // texture; 0 for depth images
    GLuint depth = 0; // renderbuffer, or texture for depth images
    bool depthIsTexture = false;
    GLuint msFbo = 0;
    GLuint msColor = 0;
    GLuint msDepth = 0;
    int samples = 1;
    bool needsResolve = false;
    int width = 0;
    int height = 0;
    ~GlImage() override;
};

// Allocates the device side of an image to its description.
std::unique_ptr<GlImage> makeImage(const RenderImage& image);

struct GlMesh {
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ebo = 0;
    std::uint32_t indexCount = 0;
    std::uint64_t version = 0;
    ~GlMesh();
};
void uploadMesh(GlMesh& gpu, const Mesh& mesh);

enum class UniformSource {
    Model,
    View,
    Projection,
    Mvp,
    NormalMatrix,
    LightDir,
    LightColor,
    Ambient,
    CameraPos,
    ScreenParams,
    Property,         // a float, vector or colour property
    Texture,          // a sampler property
    TextureTransform, // "<name>_ST": offset and scale
    TexelSize,        // "<name>_TexelSize": (1 / w, 1 / h, w, h)
    Unknown,
};

struct GlUniform {
    GLint location = -1;
    GLenum type = 0;
    UniformSource source = UniformSource::Unknown;
    std::string property; // the property name (without _ST / _TexelSize)
    int propertyId = 0;   // Shader::propertyToId(property)
    int unit = 0;         // texture unit for samplers
};

struct GlProgram {
    GLuint program = 0;
    bool failed = false;
    std::uint64_t version = 0;
    std::vector<GlUniform> uniforms;
    ~GlProgram();
};

// Compiles and links one pass; on failure returns a program with failed set and error filled.
std::unique_ptr<GlProgram> buildProgram(const Shader& shader, int pass, std::string& error);
// A program from plain sources (the backend's own copy, line and UI programs).
std::unique_ptr<GlProgram> buildProgram(const std::string& vertex, const std::string& fragment,
                                        std::string& error);

} // namespace refit::detail
