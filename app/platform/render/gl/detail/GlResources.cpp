/*
 * Turns image descriptions, meshes and shader sources into GL objects, and works out which pixels
 * a box covers. The make, upload and build functions need a current GL context and change its
 * bindings. The structs they fill own the GL names and delete them in their destructors, but only
 * while the flag behind glAlive is set, so markGlAlive has to run before anything can be freed.
 * Image failures are thrown, while shader failures come back as a program marked failed with an
 * error text.
 */
#include "platform/render/gl/detail/GlResources.h"

#include "platform/render/Mesh.h"
#include "platform/render/Shader.h"
#include "platform/render/ShaderSource.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <stdexcept>

namespace refit::detail {

namespace {
bool& aliveFlag() {
    static bool alive = false;
    return alive;
}
} // namespace

bool glAlive() {
    return aliveFlag();
}
// The early return keeps repeated calls from registering the exit handler again. Exit handlers and
// static destructors run in reverse order, so statics constructed before this call are destroyed
// after the flag has dropped and make no GL calls.
void markGlAlive() {
    if (aliveFlag())
        return;
    aliveFlag() = true;
    std::atexit([] { aliveFlag() = false; });
}

// Grows this rectangle to the bounding box of both. An empty r is skipped, since its coordinates
// mean nothing and would still stretch the result.
void PixelRect::add(const PixelRect& r) {
    if (r.empty())
        return;
    // Taking r whole matters here: a minimum with the default zeros would pull the box to the
    // bottom left corner.
    if (empty()) {
        *this = r;
        return;
    }
    x0 = std::min(x0, r.x0);
    y0 = std::min(y0, r.y0);
    x1 = std::max(x1, r.x1);
    y1 = std::max(y1, r.y1);
}

// An empty rectangle stays empty whatever the margin. For example, {10, 10, 20, 20} grown by 4
// within 22 × 100 gives {6, 6, 22, 24}. One that lies wholly outside the image clips to an
// inverted rectangle, which is returned as plain zeros.
PixelRect PixelRect::grownWithin(int margin, int width, int height) const {
    if (empty())
        return {};
    PixelRect r{std::max(0, x0 - margin), std::max(0, y0 - margin), std::min(width, x1 + margin),
                std::min(height, y1 + margin)};
    return r.empty() ? PixelRect{} : r;
}

PixelRect screenRect(const Aabb& box, const Mat4& viewProjection, int width, int height) {
    // Starts inverted, so the first corner sets both bounds.
    Vec2 lo(1e30f), hi(-1e30f);
    // The three low bits of i pick the sign on x, y and z, which visits the eight corners.
    for (int i = 0; i < 8; ++i) {
        Vec3 corner =
            box.center + box.extents * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        Vec4 clip = viewProjection * Vec4(corner, 1);
        // Dividing by a w that is zero or negative would blow up or mirror the corner, so the
        // bounds could come out too small. The whole image is the answer that cannot miss a pixel.
        if (clip.w <= 1e-6f)
            return {0, 0, width, height};
        Vec2 ndc = Vec2(clip) / clip.w;
        lo = glm::min(lo, ndc);
        hi = glm::max(hi, ndc);
    }
    // Clamping comes before the cast because converting a float outside the range of int is
    // undefined. The bounds reach one pixel past the image on both sides, so a box beyond an edge
    // still ends up empty: in a width of 100, a box off to the right gives x0 = 101, and clipping
    // x1 to 100 leaves nothing.
    auto px = [](float ndc, int size) {
        return static_cast<int>(std::clamp((ndc * 0.5f + 0.5f) * static_cast<float>(size), -1.0f,
                                           static_cast<float>(size) + 1));
    };
    // The far sides are exclusive, so one is added to keep the pixel the edge falls in. A box from
    // -0.5 to 0.5 across a width of 100 covers [25, 76).
    PixelRect r{px(lo.x, width), px(lo.y, height), px(hi.x, width) + 1, px(hi.y, height) + 1};
    return r.grownWithin(0, width, height);
}

GlImage::~GlImage() {
    if (!glAlive())
        return;
    GLuint framebuffers[] = {fbo, msFbo};
    // GL ignores the name 0 in these deletes, so an image without multisampling, or one only
    // partly built, needs no special case.
    glDeleteFramebuffers(2, framebuffers);
    if (color)
        glDeleteTextures(1, &color);
    // Textures and renderbuffers have separate name spaces: the wrong call would leak this depth
    // buffer and could delete an unrelated object with the same number.
    if (depth) {
        if (depthIsTexture)
            glDeleteTextures(1, &depth);
        else
            glDeleteRenderbuffers(1, &depth);
    }
    GLuint renderbuffers[] = {msColor, msDepth};
    glDeleteRenderbuffers(2, renderbuffers);
}

namespace {
struct Format {
    GLenum internal, format, type;
};
// Formats without a case of their own get 8-bit RGBA.
Format colorFormat(RenderImageFormat f) {
    switch (f) {
    case RenderImageFormat::R8:
        return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    case RenderImageFormat::ARGBHalf:
        return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
    default:
        return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    }
}
GLenum depthFormat(int bits) {
    return bits <= 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24;
}

// Checks whichever framebuffer is bound at the moment, so it has to be called before the next one
// is bound. When it throws inside makeImage, the unique_ptr there releases what was already made.
void checkComplete(const char* what) {
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error(
            fmt::format("RenderImage: the {} framebuffer is incomplete ({:#x})", what, status));
}
} // namespace

// Builds one of three shapes: a sampled depth texture alone, a colour texture with an optional
// depth renderbuffer, or that colour texture plus a multisampled framebuffer to draw into. The
// framebuffer made last is still bound on return, so callers must bind their own target again.
std::unique_ptr<GlImage> makeImage(const RenderImage& image) {
    auto gl = std::make_unique<GlImage>();
    const auto& d = image.desc();
    gl->width = d.width;
    gl->height = d.height;
    GLenum filter = d.filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    glGenFramebuffers(1, &gl->fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, gl->fbo);
    if (d.format == RenderImageFormat::Depth) {
        gl->depthIsTexture = true;
        glGenTextures(1, &gl->depth);
        glBindTexture(GL_TEXTURE_2D, gl->depth);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, d.width, d.height, 0,
                     GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        // Depth is read unfiltered whatever filter the description asks for. A filter without
        // mipmaps has to be set in any case, because GL's default minifying filter expects a full
        // mip chain and only level 0 exists.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, gl->depth, 0);
        // With no colour attachment, the draw and read buffers must be switched off, or a 3.3
        // framebuffer counts as incomplete.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        checkComplete("depth");
        return gl;
    }
    Format f = colorFormat(d.format);
    glGenTextures(1, &gl->color);
    glBindTexture(GL_TEXTURE_2D, gl->color);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f.internal), d.width, d.height, 0, f.format,
                 f.type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl->color, 0);
    // A multisampled image draws into its multisampled depth; the resolved image is read as
    // colour only (a depth renderbuffer cannot be sampled), so it gets none.
    if (d.depthBits > 0 && d.antiAliasing <= 1) {
        glGenRenderbuffers(1, &gl->depth);
        glBindRenderbuffer(GL_RENDERBUFFER, gl->depth);
        glRenderbufferStorage(GL_RENDERBUFFER, depthFormat(d.depthBits), d.width, d.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, gl->depth);
    }
    checkComplete("colour");
    if (d.antiAliasing > 1) {
        gl->samples = d.antiAliasing;
        glGenFramebuffers(1, &gl->msFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, gl->msFbo);
        glGenRenderbuffers(1, &gl->msColor);
        glBindRenderbuffer(GL_RENDERBUFFER, gl->msColor);
        // Colour and depth must have the same sample count for the framebuffer to be complete, so
        // both use gl->samples.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, gl->samples, f.internal, d.width,
                                         d.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  gl->msColor);
        if (d.depthBits > 0) {
            glGenRenderbuffers(1, &gl->msDepth);
            glBindRenderbuffer(GL_RENDERBUFFER, gl->msDepth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, gl->samples, depthFormat(d.depthBits),
                                             d.width, d.height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      gl->msDepth);
        }
        checkComplete("multisampled");
    }
    return gl;
}

GlMesh::~GlMesh() {
    if (!glAlive())
        return;
    glDeleteVertexArrays(1, &vao);
    GLuint buffers[] = {vbo, ebo};
    glDeleteBuffers(2, buffers);
}

// The GL names are made on the first call only; later calls refill the same buffers, so a changed
// mesh keeps its vertex array. Vertices are interleaved, and indices are stored in 16 bits when
// they fit.
void uploadMesh(GlMesh& gpu, const Mesh& mesh) {
    if (!gpu.vao) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ebo);
    }
    std::size_t n = mesh.positions.size();
    // 24 bytes a vertex: the position and texture coordinates as floats, the normal packed into
    // 10 bits a component (a lighting normal needs no more); a mesh is held once more by the
    // driver, so every byte here counts for each of the specimen's hundred pieces.
    struct Vertex {
        float x, y, z;
        std::uint32_t normal;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 24);
    // Keeps the low ten bits of the two's complement value: 1 becomes 511 (0x1ff) and -1 becomes
    // -511, stored as 0x201. Without the mask, the sign bits of a negative component would
    // overwrite its neighbours.
    auto pack = [](float f) {
        int i = static_cast<int>(std::lround(std::clamp(f, -1.0f, 1.0f) * 511.0f));
        return static_cast<std::uint32_t>(i) & 0x3ffu;
    };
    std::vector<Vertex> data(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3& p = mesh.positions[i];
        // Normal and coordinate lists may be shorter than the positions: vertices past their end
        // get an upward normal and zero coordinates.
        Vec3 nrm = i < mesh.normals.size() ? mesh.normals[i] : Vec3(0, 1, 0);
        Vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vec2(0);
        data[i] = {p.x, p.y, p.z, pack(nrm.x) | pack(nrm.y) << 10 | pack(nrm.z) << 20, uv.x, uv.y};
    }
    // Indices past the vertex list would read outside the buffer: drop such triangles.
    std::vector<std::uint32_t> indices;
    indices.reserve(mesh.indices.size());
    // Leftover indices that do not make a full triangle are ignored: 7 indices give two triangles.
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        auto a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        // A bad triangle is replaced by 0, 0, 0, which has no area, so the triangles after it keep
        // their positions in the index buffer.
        if (a < n && b < n && c < n)
            indices.insert(indices.end(), {a, b, c});
        else
            indices.insert(indices.end(), {0, 0, 0});
    }
    // Must be bound before the element buffer, because the vertex array records that binding along
    // with the attribute layout.
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(Vertex)),
                 data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ebo);
    // With 0x10000 vertices the highest index is 65535, the largest a 16-bit value holds, so the
    // limit itself is included.
    if (n <= 0x10000) {
        std::vector<std::uint16_t> shorts(indices.begin(), indices.end());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(shorts.size() * sizeof(std::uint16_t)), shorts.data(),
                     GL_STATIC_DRAW);
        gpu.indexType = GL_UNSIGNED_SHORT;
        gpu.indexSize = 2;
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        gpu.indexType = GL_UNSIGNED_INT;
        gpu.indexSize = 4;
    }
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    // GL accepts this packed type only as four components; the fourth comes from the top two bits,
    // which pack leaves at zero.
    glVertexAttribPointer(1, 4, GL_INT_2_10_10_10_REV, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, u)));
    // Unbound so that a later element buffer binding does not change this mesh.
    glBindVertexArray(0);
    gpu.indexCount = static_cast<std::uint32_t>(indices.size());
    gpu.version = mesh.version();
}

GlProgram::~GlProgram() {
    if (program && glAlive())
        glDeleteProgram(program);
}

namespace {

// Returns 0 on failure, with the stage and the driver's log in error; the log is cut to fit 2048
// bytes.
GLuint compile(GLenum stage, const std::string& source, std::string& error) {
    GLuint s = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = fmt::format("{} stage: {}", stage == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// The order of the tests decides: exact built-in names first, then samplers, then suffixes, then
// plain values. A vec4 named _MainTex_ST gives the property _MainTex as a TextureTransform, while
// a vec2 of that name stays a Property under its full name. Other types, such as matrices that are
// not built in, end as Unknown.
UniformSource classify(const std::string& name, std::string& property, GLenum type) {
    static const std::pair<const char*, UniformSource> builtins[] = {
        {"refit_Model", UniformSource::Model},
        {"refit_View", UniformSource::View},
        {"refit_Projection", UniformSource::Projection},
        {"refit_MVP", UniformSource::Mvp},
        {"refit_NormalMatrix", UniformSource::NormalMatrix},
        {"refit_LightDir", UniformSource::LightDir},
        {"refit_LightColor", UniformSource::LightColor},
        {"refit_Ambient", UniformSource::Ambient},
        {"refit_CameraPos", UniformSource::CameraPos},
        {"refit_ScreenParams", UniformSource::ScreenParams}};
    for (auto& [n, s] : builtins)
        if (name == n)
            return s;
    auto endsWith = [&](const char* suffix) {
        std::string s(suffix);
        // The name must be longer than the suffix, so a uniform called just _ST does not yield an
        // empty property name.
        return name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    };
    if (type == GL_SAMPLER_2D) {
        property = name;
        return UniformSource::Texture;
    }
    if (endsWith("_ST") && type == GL_FLOAT_VEC4) {
        property = name.substr(0, name.size() - 3);
        return UniformSource::TextureTransform;
    }
    if (endsWith("_TexelSize") && type == GL_FLOAT_VEC4) {
        property = name.substr(0, name.size() - 10);
        return UniformSource::TexelSize;
    }
    if (type == GL_FLOAT || type == GL_FLOAT_VEC2 || type == GL_FLOAT_VEC3 ||
        type == GL_FLOAT_VEC4 || type == GL_INT) {
        property = name;
        return UniformSource::Property;
    }
    return UniformSource::Unknown;
}

// The result is never null. If the vertex stage fails, the fragment stage is not compiled, so
// error describes the first failure.
std::unique_ptr<GlProgram> link(const std::string& vertex, const std::string& fragment,
                                std::string& error) {
    auto p = std::make_unique<GlProgram>();
    GLuint vs = compile(GL_VERTEX_SHADER, vertex, error);
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fragment, error) : 0;
    if (!vs || !fs) {
        if (vs)
            glDeleteShader(vs);
        p->failed = true;
        return p;
    }
    p->program = glCreateProgram();
    glAttachShader(p->program, vs);
    glAttachShader(p->program, fs);
    glLinkProgram(p->program);
    // An attached shader is only marked for deletion here; GL frees it together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p->program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p->program, sizeof log, nullptr, log);
        error = fmt::format("link: {}", log);
        // The program object is kept even though linking failed, and ~GlProgram deletes it.
        p->failed = true;
        return p;
    }
    GLint count = 0;
    glGetProgramiv(p->program, GL_ACTIVE_UNIFORMS, &count);
    int unit = 0;
    for (GLint i = 0; i < count; ++i) {
        char name[256] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p->program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type,
                           name);
        GlUniform u;
        u.location = glGetUniformLocation(p->program, name);
        u.type = type;
        u.source = classify(name, u.property, type);
        // Members of uniform blocks have no location, and Unknown uniforms have no source to feed
        // them.
        if (u.location < 0 || u.source == UniformSource::Unknown)
            continue;
        // Only samplers use up units, so two samplers among five uniforms get units 0 and 1.
        if (u.source == UniformSource::Texture)
            u.unit = unit++;
        if (!u.property.empty())
            u.propertyId = Shader::propertyToId(u.property);
        p->uniforms.push_back(u);
    }
    // glUniform1i acts on the program in use. The program remembers its sampler units, so setting
    // them once here is enough, but whichever program was in use before is no longer current
    // afterwards.
    glUseProgram(p->program);
    for (auto& u : p->uniforms)
        if (u.source == UniformSource::Texture)
            glUniform1i(u.location, u.unit);
    glUseProgram(0);
    return p;
}

} // namespace

// A pass outside the shader's list makes at() throw std::out_of_range; a negative one does too,
// since the cast turns it into a huge index. The version is recorded even when the build failed.
std::unique_ptr<GlProgram> buildProgram(const Shader& shader, int pass, std::string& error) {
    const ShaderPass& p = shader.passes().at(static_cast<std::size_t>(pass));
    auto program = link(stageSource(p, ShaderStage::Vertex, GlslTarget::Core330),
                        stageSource(p, ShaderStage::Fragment, GlslTarget::Core330), error);
    program->version = shader.version();
    return program;
}

std::unique_ptr<GlProgram> buildProgram(const std::string& vertex, const std::string& fragment,
                                        std::string& error) {
    return link(stageSource(vertex, ShaderStage::Vertex, GlslTarget::Core330),
                stageSource(fragment, ShaderStage::Fragment, GlslTarget::Core330), error);
}

} // namespace refit::detail
