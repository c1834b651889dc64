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

// A rectangle of framebuffer pixels, [x0, x1) × [y0, y1) from the bottom left.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    void add(const PixelRect& r);
    // Grown by margin on every side, then clipped to a width × height image.
    PixelRect grownWithin(int margin, int width, int height) const;
};

// The pixels that what world-space points in box (through viewProjection) cover in a
// width × height image; the whole image when a corner lies behind the eye.
PixelRect screenRect(const Aabb& box, const Mat4& viewProjection, int width, int height);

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
    // Where geometry has been drawn since the last colour clear: edge smoothing stays inside.
    PixelRect drawn;
    ~GlImage() override;
};

// Allocates the device side of an image to its description.
std::unique_ptr<GlImage> makeImage(const RenderImage& image);

struct GlMesh {
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ebo = 0;
    std::uint32_t indexCount = 0;
    GLenum indexType = GL_UNSIGNED_INT; // GL_UNSIGNED_SHORT where the vertices allow
    std::size_t indexSize = 4;          // bytes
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
