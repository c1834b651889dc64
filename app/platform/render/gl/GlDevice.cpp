#include "platform/render/gl/GlDevice.h"

#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/CommandList.h"
#include "platform/render/Graphics.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/render/ShaderLibrary.h"
#include "platform/render/gl/detail/GlResources.h"
#include "platform/scene/Component.h"
#include "platform/scene/World.h"

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace refit {

namespace detail {

struct FrameParams {
    Mat4 view{1};
    Mat4 projection{1};
    Vec3 cameraPos{0};
    Vec3 lightDir{0, 1, 0};
    Vec3 lightColor{1};
    Vec3 ambient{0.25f};
    Vec4 screen{1, 1, 2, 2};
};

struct ListRun {
    RenderImage* cameraImage = nullptr;
    RenderImage* current = nullptr;
    std::map<int, std::shared_ptr<RenderImage>> temporaries;
};

} // namespace detail

using detail::FrameParams;
using detail::GlImage;
using detail::GlMesh;
using detail::GlProgram;
using detail::ListRun;
using detail::UniformSource;

namespace {

const char* const CopyFragment = R"(uniform sampler2D _MainTex;
in vec2 v_uv;
void main() { refit_Target = texture(_MainTex, v_uv); }
)";

const char* const ImageVertex = R"(out vec2 v_uv;
void main() {
    v_uv = refit_UV;
    gl_Position = vec4(refit_Position.xy, 0.0, 1.0);
}
)";

const char* const LineVertex = R"(void main() {
    gl_Position = refit_Projection * refit_View * vec4(refit_Position, 1.0);
}
)";

const char* const LineFragment = R"(uniform vec4 _Color;
void main() { refit_Target = _Color; }
)";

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

struct DrawItem {
    Renderer* renderer;
    std::size_t slot;
    const Material* material;
    const Shader* shader;
    int queue;
    float distance;
};

void applyPassState(const ShaderPass& pass, bool image) {
    if (image) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
    } else {
        if (pass.depthTest == DepthTest::Always) {
            glDisable(GL_DEPTH_TEST);
        } else {
            glEnable(GL_DEPTH_TEST);
            static const GLenum funcs[] = {GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GREATER, GL_ALWAYS};
            glDepthFunc(funcs[static_cast<int>(pass.depthTest)]);
        }
        glDepthMask(pass.depthWrite ? GL_TRUE : GL_FALSE);
        if (pass.cull == CullMode::Off) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(pass.cull == CullMode::Back ? GL_BACK : GL_FRONT);
        }
    }
    switch (pass.blend) {
    case BlendMode::Off:
        glDisable(GL_BLEND);
        break;
    case BlendMode::Alpha:
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case BlendMode::Additive:
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        break;
    case BlendMode::Premultiplied:
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    }
    glColorMask(pass.colorWrite[0], pass.colorWrite[1], pass.colorWrite[2], pass.colorWrite[3]);
}

void resolve(GlImage& gi) {
    if (gi.samples <= 1 || !gi.needsResolve)
        return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gi.msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gi.fbo);
    GLbitfield bits = GL_COLOR_BUFFER_BIT | (gi.depth && gi.msDepth ? GL_DEPTH_BUFFER_BIT : 0);
    glBlitFramebuffer(0, 0, gi.width, gi.height, 0, 0, gi.width, gi.height, bits, GL_NEAREST);
    gi.needsResolve = false;
}

FrameParams frameFor(World& world, const Camera& camera, int width, int height) {
    FrameParams f;
    f.view = camera.viewMatrix();
    float aspect = static_cast<float>(width) / static_cast<float>(height);
    f.projection = glm::perspective(glm::radians(camera.fieldOfView), aspect, camera.nearClipPlane,
                                    camera.farClipPlane);
    f.cameraPos = camera.sceneObject().position();
    f.lightDir = glm::normalize(Vec3(0.3f, 0.8f, -0.6f));
    for (Light* l : world.findComponents<Light>()) {
        if (!l->isActiveAndEnabled())
            continue;
        f.lightDir = -glm::normalize(l->sceneObject().forward());
        f.lightColor = Vec3(l->color.r, l->color.g, l->color.b) * l->intensity;
        break;
    }
    const Rgba& a = Graphics::of(world).ambientColor;
    f.ambient = {a.r, a.g, a.b};
    f.screen = {static_cast<float>(width), static_cast<float>(height), 1 + 1.0f / width,
                1 + 1.0f / height};
    return f;
}

} // namespace

GlDevice& GlDevice::instance(const GlContext::Options& options) {
    static GlDevice* device = nullptr;
    if (!device) {
        GlContext::ensure(options);
        device = new GlDevice(); // lives as long as the context: to the end of the process
        RenderDevice::setCurrent(device);
    }
    return *device;
}

GlDevice::GlDevice() {
    detail::markGlAlive();
    std::string error;
    copyProgram_ = detail::buildProgram(ImageVertex, CopyFragment, error);
    lineProgram_ = detail::buildProgram(LineVertex, LineFragment, error);
    uiProgram_ = detail::buildProgram(ImageVertex, UiFragment, error);
    if (copyProgram_->failed || lineProgram_->failed || uiProgram_->failed)
        throw std::runtime_error("GlDevice: the built-in programs do not compile: " + error);
    const float quad[] = {-1, -1, 0, 0, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0, 1, 0,
                          -1, 1,  0, 0, 0, 0, 0, 1, 1, 1,  0, 0, 0, 0, 1, 1};
    glGenVertexArrays(1, &quadVao_);
    glGenBuffers(1, &quadVbo_);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    const GLsizei stride = 8 * sizeof(float);
    for (GLuint i = 0; i < 3; ++i)
        glEnableVertexAttribArray(i);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(6 * sizeof(float)));
    glGenVertexArrays(1, &dynVao_);
    glGenBuffers(1, &dynVbo_);
    glBindVertexArray(dynVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
    for (GLuint i = 0; i < 3; ++i)
        glEnableVertexAttribArray(i);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The view matrix mirrors z (objects look along +z), which turns the winding of
    // counter-clockwise meshes on screen.
    glFrontFace(GL_CW);
    hasImageStep_[typeid(Camera)] = false;
}

GlDevice::~GlDevice() = default;

GlImage& GlDevice::image(RenderImage& img) {
    auto* gi = dynamic_cast<GlImage*>(img.deviceData());
    if (!gi) {
        auto made = detail::makeImage(img);
        gi = made.get();
        img.setDeviceData(std::move(made));
    }
    return *gi;
}

void GlDevice::allocate(RenderImage& img) {
    image(img);
}

void GlDevice::bindTarget(RenderImage& target) {
    GlImage& gi = image(target);
    if (gi.samples > 1) {
        glBindFramebuffer(GL_FRAMEBUFFER, gi.msFbo);
        gi.needsResolve = true;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, gi.fbo);
    }
    glViewport(0, 0, gi.width, gi.height);
}

unsigned GlDevice::textureOf(const Texture& texture, const std::shared_ptr<Texture>& owner) {
    if (auto* ri = dynamic_cast<const RenderImage*>(&texture)) {
        GlImage& gi = image(const_cast<RenderImage&>(*ri));
        resolve(gi);
        return gi.color ? gi.color : gi.depth;
    }
    if (texture.width() <= 0 || texture.height() <= 0 ||
        texture.pixels().size() < static_cast<std::size_t>(texture.width()) *
                                      static_cast<std::size_t>(texture.height()) * 4)
        return whiteTexture_;
    auto& e = textures_[&texture];
    bool sameOwner = owner
                         ? (e.owned && !e.owner.owner_before(owner) && !owner.owner_before(e.owner))
                         : !e.owned;
    if (e.id && e.version == texture.version() && sameOwner)
        return e.id;
    if (!e.id)
        glGenTextures(1, &e.id);
    glBindTexture(GL_TEXTURE_2D, e.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texture.pixels().data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    e.version = texture.version();
    e.owner = owner;
    e.owned = owner != nullptr;
    return e.id;
}

GlMesh* GlDevice::meshOf(const std::shared_ptr<Mesh>& mesh) {
    if (!mesh || mesh->positions.empty() || mesh->indices.empty())
        return nullptr;
    auto& e = meshes_[mesh.get()];
    if (e.gpu && e.owner.lock() != mesh)
        e.gpu.reset();
    if (!e.gpu)
        e.gpu = std::make_unique<GlMesh>();
    if (e.gpu->version != mesh->version() || !e.gpu->vao)
        detail::uploadMesh(*e.gpu, *mesh);
    e.owner = mesh;
    return e.gpu.get();
}

GlProgram* GlDevice::programOf(const Shader& shader, int pass) {
    auto& p = programs_[{shader.version(), pass}];
    if (!p) {
        std::string error;
        p = detail::buildProgram(shader, pass, error);
        if (p->failed)
            logError(fmt::format("GlDevice: the shader \"{}\" pass {} does not compile: {}",
                                 shader.name(), pass, error));
    }
    return p->failed ? nullptr : p.get();
}

const Shader* GlDevice::findShader(World& world, const std::string& name) {
    auto shader = ShaderLibrary::of(world).find(name);
    if (!shader) {
        std::string key = "shader:" + name;
        if (std::find(reported_.begin(), reported_.end(), key) == reported_.end()) {
            reported_.push_back(key);
            logError(fmt::format("GlDevice: no shader named \"{}\"", name));
        }
    }
    return shader.get();
}

void GlDevice::applyUniforms(World& world, const GlProgram& program, const Material* material,
                             const Shader* shader, const Mat4& model, const FrameParams& frame,
                             const Texture* mainTexture,
                             const std::shared_ptr<Texture>& mainOwner) {
    Graphics& g = Graphics::of(world);
    auto textureFor = [&](const detail::GlUniform& u, std::shared_ptr<Texture>& owner) {
        const Texture* t = nullptr;
        if (mainTexture && u.property == "_MainTex") {
            owner = mainOwner;
            return mainTexture;
        }
        if (material) {
            auto it = material->textures().find(u.property);
            if (it != material->textures().end() && it->second) {
                owner = it->second;
                return static_cast<const Texture*>(owner.get());
            }
        }
        owner = g.globalTexture(u.propertyId);
        t = owner.get();
        return t;
    };
    for (const auto& u : program.uniforms) {
        switch (u.source) {
        case UniformSource::Model:
            glUniformMatrix4fv(u.location, 1, GL_FALSE, glm::value_ptr(model));
            break;
        case UniformSource::View:
            glUniformMatrix4fv(u.location, 1, GL_FALSE, glm::value_ptr(frame.view));
            break;
        case UniformSource::Projection:
            glUniformMatrix4fv(u.location, 1, GL_FALSE, glm::value_ptr(frame.projection));
            break;
        case UniformSource::Mvp: {
            Mat4 mvp = frame.projection * frame.view * model;
            glUniformMatrix4fv(u.location, 1, GL_FALSE, glm::value_ptr(mvp));
            break;
        }
        case UniformSource::NormalMatrix: {
            glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(model)));
            glUniformMatrix3fv(u.location, 1, GL_FALSE, glm::value_ptr(n));
            break;
        }
        case UniformSource::LightDir:
            glUniform3fv(u.location, 1, glm::value_ptr(frame.lightDir));
            break;
        case UniformSource::LightColor:
            glUniform3fv(u.location, 1, glm::value_ptr(frame.lightColor));
            break;
        case UniformSource::Ambient:
            glUniform3fv(u.location, 1, glm::value_ptr(frame.ambient));
            break;
        case UniformSource::CameraPos:
            glUniform3fv(u.location, 1, glm::value_ptr(frame.cameraPos));
            break;
        case UniformSource::ScreenParams:
            glUniform4fv(u.location, 1, glm::value_ptr(frame.screen));
            break;
        case UniformSource::Property: {
            Vec4 v(0);
            bool found = false;
            if (material) {
                if (auto it = material->colors().find(u.property); it != material->colors().end()) {
                    v = {it->second.r, it->second.g, it->second.b, it->second.a};
                    found = true;
                } else if (auto vt = material->vectors().find(u.property);
                           vt != material->vectors().end()) {
                    v = vt->second;
                    found = true;
                } else if (auto ft = material->floats().find(u.property);
                           ft != material->floats().end()) {
                    v = Vec4(ft->second, 0, 0, 0);
                    found = true;
                }
            }
            if (!found) {
                if (const Vec4* gv = g.globalVector(u.propertyId)) {
                    v = *gv;
                    found = true;
                } else if (const float* gf = g.globalFloat(u.propertyId)) {
                    v = Vec4(*gf, 0, 0, 0);
                    found = true;
                }
            }
            if (!found && shader)
                v = shader->defaultValue(u.property);
            switch (u.type) {
            case GL_FLOAT:
                glUniform1f(u.location, v.x);
                break;
            case GL_FLOAT_VEC2:
                glUniform2f(u.location, v.x, v.y);
                break;
            case GL_FLOAT_VEC3:
                glUniform3f(u.location, v.x, v.y, v.z);
                break;
            case GL_INT:
                glUniform1i(u.location, static_cast<GLint>(v.x));
                break;
            default:
                glUniform4f(u.location, v.x, v.y, v.z, v.w);
            }
            break;
        }
        case UniformSource::Texture: {
            std::shared_ptr<Texture> owner;
            const Texture* t = textureFor(u, owner);
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.unit));
            glBindTexture(GL_TEXTURE_2D, t ? textureOf(*t, owner) : whiteTexture_);
            break;
        }
        case UniformSource::TextureTransform: {
            Vec2 offset(0), scale(1);
            if (material) {
                offset = material->textureOffset(u.property);
                scale = material->textureScale(u.property);
            }
            glUniform4f(u.location, scale.x, scale.y, offset.x, offset.y);
            break;
        }
        case UniformSource::TexelSize: {
            std::shared_ptr<Texture> owner;
            const Texture* t = textureFor(u, owner);
            float w = t && t->width() > 0 ? static_cast<float>(t->width()) : 1;
            float h = t && t->height() > 0 ? static_cast<float>(t->height()) : 1;
            glUniform4f(u.location, 1 / w, 1 / h, w, h);
            break;
        }
        default:
            break;
        }
    }
    glActiveTexture(GL_TEXTURE0);
}

void GlDevice::drawMeshPasses(World& world, GlMesh& mesh, std::uint32_t first, std::uint32_t count,
                              const Shader& shader, int pass, const Material* material,
                              const Mat4& model, const FrameParams& frame) {
    if (first >= mesh.indexCount)
        return;
    count = std::min(count, mesh.indexCount - first);
    int from = pass < 0 ? 0 : pass;
    int to = pass < 0 ? shader.passCount() : std::min(pass + 1, shader.passCount());
    glBindVertexArray(mesh.vao);
    for (int p = from; p < to; ++p) {
        GlProgram* program = programOf(shader, p);
        if (!program)
            continue;
        glUseProgram(program->program);
        ShaderPass state = shader.passes()[static_cast<std::size_t>(p)];
        if (transparentQueue_ && state.blend == BlendMode::Off) {
            state.blend = BlendMode::Alpha;
            state.depthWrite = false;
        }
        applyPassState(state, false);
        applyUniforms(world, *program, material, &shader, model, frame, nullptr, nullptr);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(first) * 4));
        ++drawCalls_;
    }
    glBindVertexArray(0);
}

void GlDevice::drawRenderer(World& world, Renderer& renderer, std::size_t slot,
                            const Material& material, const Shader& shader, int pass,
                            const FrameParams& frame) {
    auto* meshRenderer = dynamic_cast<MeshRenderer*>(&renderer);
    if (!meshRenderer)
        return;
    auto mesh = meshRenderer->mesh();
    GlMesh* gpu = meshOf(mesh);
    if (!gpu)
        return;
    // Slots past the mesh's index ranges draw the last range again (a second material over
    // the same geometry: outlines).
    std::size_t range = std::min(slot, mesh->subMeshCount() - 1);
    auto sub = mesh->subMesh(range);
    drawMeshPasses(world, *gpu, sub.firstIndex, sub.indexCount, shader, pass, &material,
                   renderer.sceneObject().localToWorld(), frame);
}

void GlDevice::fullscreenQuad() {
    glBindVertexArray(quadVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    ++drawCalls_;
}

void GlDevice::blit(World& world, Texture& source, RenderImage* destination,
                    const Material* material, int pass) {
    Graphics& g = Graphics::of(world);
    RenderImage& target = destination ? *destination : g.screenImage();
    if (&source == &target) {
        // Reading and drawing the same image is undefined: go through a copy.
        auto copy = g.getTemporary({target.width(), target.height(), 0, target.format()});
        blit(world, source, copy.get(), nullptr, -1);
        blit(world, *copy, &target, material, pass);
        g.releaseTemporary(copy);
        return;
    }
    unsigned sourceId = textureOf(source, nullptr);
    bindTarget(target);
    glDisable(GL_SCISSOR_TEST);
    FrameParams frame;
    frame.screen = {static_cast<float>(target.width()), static_cast<float>(target.height()),
                    1 + 1.0f / target.width(), 1 + 1.0f / target.height()};
    const Shader* shader = material ? findShader(world, material->shaderName()) : nullptr;
    if (!shader) {
        glUseProgram(copyProgram_->program);
        applyPassState(ShaderPass{}, true);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, sourceId);
        fullscreenQuad();
        return;
    }
    int from = pass < 0 ? 0 : pass;
    int to = pass < 0 ? shader->passCount() : std::min(pass + 1, shader->passCount());
    if (from >= to) {
        std::string key = fmt::format("pass:{}:{}", shader->name(), pass);
        if (std::find(reported_.begin(), reported_.end(), key) == reported_.end()) {
            reported_.push_back(key);
            logError(
                fmt::format("GlDevice: the shader \"{}\" has no pass {}", shader->name(), pass));
        }
    }
    for (int p = from; p < to; ++p) {
        GlProgram* program = programOf(*shader, p);
        if (!program)
            continue;
        glUseProgram(program->program);
        applyPassState(shader->passes()[static_cast<std::size_t>(p)], true);
        applyUniforms(world, *program, material, shader, Mat4(1), frame, &source, nullptr);
        fullscreenQuad();
    }
}

void GlDevice::clear(World& world, RenderImage* target, bool depth, bool color, const Rgba& value) {
    bindTarget(target ? *target : Graphics::of(world).screenImage());
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(value.r, value.g, value.b, value.a);
    glClearDepth(1.0);
    GLbitfield bits = (depth ? GL_DEPTH_BUFFER_BIT : 0) | (color ? GL_COLOR_BUFFER_BIT : 0);
    if (bits)
        glClear(bits);
}

void GlDevice::runLists(World& world, Camera& camera, CameraEvent event, ListRun& run,
                        const FrameParams& frame) {
    auto lists = camera.commandLists(event);
    if (lists.empty())
        return;
    Graphics& g = Graphics::of(world);
    auto resolveTarget = [&](const RenderTargetId& id) -> RenderImage* {
        switch (id.kind) {
        case RenderTargetId::Kind::CameraTarget:
            return run.cameraImage;
        case RenderTargetId::Kind::Image:
            return id.image.get();
        case RenderTargetId::Kind::Property: {
            auto it = run.temporaries.find(id.propertyId);
            if (it != run.temporaries.end())
                return it->second.get();
            return dynamic_cast<RenderImage*>(g.globalTexture(id.propertyId).get());
        }
        }
        return nullptr;
    };
    auto resolveSource = [&](const RenderTargetId& id) -> Texture* {
        if (id.kind == RenderTargetId::Kind::Property && !run.temporaries.count(id.propertyId))
            return g.globalTexture(id.propertyId).get();
        return resolveTarget(id);
    };
    auto missing = [&](const CommandList& list, const char* what, int id) {
        logError(fmt::format("GlDevice: command list \"{}\": {} \"{}\" is not an image",
                             list.name(), what, Shader::propertyName(id)));
    };
    for (auto& list : lists) {
        run.current = run.cameraImage;
        bindTarget(*run.current);
        for (const auto& command : list->commands()) {
            std::visit(
                [&](const auto& c) {
                    using C = std::decay_t<decltype(c)>;
                    if constexpr (std::is_same_v<C, CommandList::GetTemporary>) {
                        auto& slot = run.temporaries[c.propertyId];
                        g.releaseTemporary(slot);
                        slot = g.getTemporary(c.desc);
                        g.setGlobalTexture(c.propertyId, slot);
                    } else if constexpr (std::is_same_v<C, CommandList::ReleaseTemporary>) {
                        auto it = run.temporaries.find(c.propertyId);
                        if (it != run.temporaries.end()) {
                            g.releaseTemporary(it->second);
                            run.temporaries.erase(it);
                        }
                    } else if constexpr (std::is_same_v<C, CommandList::SetRenderTarget>) {
                        if (RenderImage* t = resolveTarget(c.target)) {
                            run.current = t;
                            bindTarget(*t);
                        } else {
                            missing(*list, "the render target", c.target.propertyId);
                        }
                    } else if constexpr (std::is_same_v<C, CommandList::ClearRenderTarget>) {
                        clear(world, run.current, c.depth, c.color, c.value);
                    } else if constexpr (std::is_same_v<C, CommandList::DrawRenderer>) {
                        Renderer* r = c.renderer.get();
                        if (!r || !c.material)
                            return;
                        const Shader* shader = findShader(world, c.material->shaderName());
                        if (!shader)
                            return;
                        bindTarget(*run.current);
                        FrameParams f = frame;
                        float aspect = static_cast<float>(run.current->width()) /
                                       static_cast<float>(run.current->height());
                        f.projection = glm::perspective(glm::radians(camera.fieldOfView), aspect,
                                                        camera.nearClipPlane, camera.farClipPlane);
                        drawRenderer(world, *r, static_cast<std::size_t>(std::max(0, c.subMesh)),
                                     *c.material, *shader, c.pass, f);
                    } else if constexpr (std::is_same_v<C, CommandList::Blit>) {
                        Texture* src = resolveSource(c.source);
                        RenderImage* dst = resolveTarget(c.destination);
                        if (!src)
                            return missing(*list, "the blit source", c.source.propertyId);
                        if (!dst)
                            return missing(*list, "the blit destination", c.destination.propertyId);
                        blit(world, *src, dst, c.material.get(), c.pass);
                        run.current = dst;
                    } else if constexpr (std::is_same_v<C, CommandList::SetGlobalVector>) {
                        g.setGlobalVector(c.propertyId, c.value);
                    } else if constexpr (std::is_same_v<C, CommandList::SetGlobalFloat>) {
                        g.setGlobalFloat(c.propertyId, c.value);
                    }
                },
                command);
        }
    }
}

void GlDevice::runImageSteps(World& world, Camera& camera, RenderImage& picture,
                             RenderImage& target) {
    Graphics& g = Graphics::of(world);
    std::vector<Component*> chain;
    for (auto& c : camera.sceneObject().components()) {
        if (!c->isActiveAndEnabled())
            continue;
        auto known = hasImageStep_.find(typeid(*c));
        if (known == hasImageStep_.end() || known->second)
            chain.push_back(c.get());
    }
    RenderImage* current = &picture;
    std::shared_ptr<RenderImage> currentTemp;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        Component* step = chain[i];
        std::shared_ptr<RenderImage> nextTemp;
        RenderImage* next = &target;
        if (i + 1 < chain.size()) {
            nextTemp = g.getTemporary({picture.width(), picture.height(), 0, picture.format()});
            next = nextTemp.get();
        }
        detail::imageHookMissing = false;
        bool ok = guarded(step->typeName() + ".onImageRendered",
                          [&] { step->onImageRendered(*current, *next); });
        bool missingHook = detail::imageHookMissing;
        hasImageStep_[typeid(*step)] = !missingHook;
        // A step that has no hook or failed passes the picture on unchanged.
        if (missingHook || !ok)
            blit(world, *current, next, nullptr, -1);
        g.releaseTemporary(currentTemp);
        currentTemp = nextTemp;
        current = next;
    }
    if (current != &target)
        blit(world, *current, &target, nullptr, -1);
    g.releaseTemporary(currentTemp);
}

void GlDevice::renderCamera(Camera& camera, const Shader* replacementOverride,
                            const std::string& replacementTag) {
    World& world = camera.world();
    Graphics& g = Graphics::of(world);
    const Shader* replacement =
        replacementOverride ? replacementOverride : camera.replacementShader().get();
    const std::string& tag = replacementOverride ? replacementTag : camera.replacementTag();
    std::shared_ptr<RenderImage> keepTarget = camera.targetTexture;
    RenderImage& target = keepTarget ? *keepTarget : g.screenImage();
    const int width = target.width(), height = target.height();
    ++depth_;

    bool steps = false;
    for (auto& c : camera.sceneObject().components()) {
        if (!c->isActiveAndEnabled())
            continue;
        auto known = hasImageStep_.find(typeid(*c));
        if (known == hasImageStep_.end() || known->second)
            steps = true;
    }
    std::shared_ptr<RenderImage> work;
    RenderImage* picture = &target;
    if (steps) {
        work = g.getTemporary({width, height, 24,
                               target.format() == RenderImageFormat::R8 ? RenderImageFormat::Default
                                                                        : target.format(),
                               target.antiAliasing()});
        picture = work.get();
        if (camera.clearFlags == CameraClearFlags::Depth ||
            camera.clearFlags == CameraClearFlags::Nothing)
            blit(world, target, picture, nullptr, -1);
    }
    const Rgba& bg = camera.backgroundColor;
    switch (camera.clearFlags) {
    case CameraClearFlags::Skybox:
    case CameraClearFlags::SolidColor:
        clear(world, picture, true, true, bg);
        break;
    case CameraClearFlags::Depth:
        clear(world, picture, true, false, bg);
        break;
    case CameraClearFlags::Nothing:
        bindTarget(*picture);
        break;
    }
    FrameParams frame = frameFor(world, camera, width, height);
    ListRun run;
    run.cameraImage = picture;

    std::vector<DrawItem> items;
    Vec3 eye = frame.cameraPos;
    for (MeshRenderer* r : world.findComponents<MeshRenderer>()) {
        if (!r->enabled() || !camera.drawsLayer(r->sceneObject().layer()))
            continue;
        const auto& materials = r->sharedMaterials();
        float distance = glm::length(r->worldBounds().center - eye);
        for (std::size_t slot = 0; slot < materials.size(); ++slot) {
            const Material* m = materials[slot].get();
            if (!m)
                continue;
            const Shader* own = findShader(world, m->shaderName());
            if (!own)
                continue;
            const Shader* use = own;
            if (replacement) {
                if (!tag.empty() && !(own->hasTag(tag) && own->tag(tag) == replacement->tag(tag)))
                    continue;
                use = replacement;
            }
            int queue = m->renderQueue() >= 0 ? m->renderQueue() : own->renderQueue();
            items.push_back({r, slot, m, use, queue, distance});
        }
    }
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue)
            return a.queue < b.queue;
        bool transparent = a.queue >= 2500;
        return transparent ? a.distance > b.distance : a.distance < b.distance;
    });
    auto drawRange = [&](bool transparent) {
        bindTarget(*picture);
        transparentQueue_ = transparent;
        for (auto& item : items)
            if ((item.queue >= 2500) == transparent)
                drawRenderer(world, *item.renderer, item.slot, *item.material, *item.shader, -1,
                             frame);
        transparentQueue_ = false;
    };

    runLists(world, camera, CameraEvent::BeforeForwardOpaque, run, frame);
    drawRange(false);
    runLists(world, camera, CameraEvent::AfterForwardOpaque, run, frame);
    std::shared_ptr<RenderImage> depthTexture;
    if ((camera.depthTextureMode & static_cast<int>(DepthTextureMode::Depth)) &&
        picture->depthBits() > 0) {
        depthTexture = g.getTemporary({width, height, 0, RenderImageFormat::Depth});
        GlImage& from = image(*picture);
        GlImage& to = image(*depthTexture);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from.samples > 1 ? from.msFbo : from.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.fbo);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_DEPTH_BUFFER_BIT,
                          GL_NEAREST);
        g.setGlobalTexture("_CameraDepthTexture", depthTexture);
    }
    runLists(world, camera, CameraEvent::BeforeForwardAlpha, run, frame);
    drawRange(true);
    if (!replacement)
        drawLines(world, camera, frame);
    runLists(world, camera, CameraEvent::AfterForwardAlpha, run, frame);
    runLists(world, camera, CameraEvent::BeforeImageEffects, run, frame);
    if (steps)
        runImageSteps(world, camera, *picture, target);
    run.cameraImage = &target;
    runLists(world, camera, CameraEvent::AfterImageEffects, run, frame);
    runLists(world, camera, CameraEvent::AfterEverything, run, frame);
    // The list's temporaries live until the camera has finished, image steps included.
    for (auto& [id, img] : run.temporaries)
        g.releaseTemporary(img);
    g.releaseTemporary(work);
    g.releaseTemporary(depthTexture);
    --depth_;
}

void GlDevice::drawLines(World& world, Camera& camera, const FrameParams& frame) {
    std::vector<float> data;
    for (LineRenderer* line : world.findComponents<LineRenderer>()) {
        if (!line->enabled() || !camera.drawsLayer(line->sceneObject().layer()) ||
            line->positionCount() < 2)
            continue;
        std::vector<Vec3> points;
        for (const Vec3& p : line->positions())
            points.push_back(line->useWorldSpace ? p : line->sceneObject().transformPoint(p));
        data.clear();
        float half = line->width * 0.5f;
        for (std::size_t i = 0; i < points.size(); ++i) {
            Vec3 a = points[i > 0 ? i - 1 : i], b = points[i + 1 < points.size() ? i + 1 : i];
            Vec3 along = b - a;
            Vec3 toEye = frame.cameraPos - points[i];
            Vec3 side = glm::cross(along, toEye);
            float len = glm::length(side);
            side = len > 1e-8f ? side / len * half : Vec3(0, half, 0);
            for (float s : {-1.0f, 1.0f}) {
                Vec3 p = points[i] + side * s;
                data.insert(data.end(), {p.x, p.y, p.z, 0, 0, 0, 0, 0});
            }
        }
        Rgba c = line->color;
        if (auto m = line->sharedMaterial()) {
            auto it = m->colors().find("_Color");
            if (it != m->colors().end())
                c = {c.r * it->second.r, c.g * it->second.g, c.b * it->second.b,
                     c.a * it->second.a};
        }
        glUseProgram(lineProgram_->program);
        ShaderPass state;
        state.cull = CullMode::Off;
        state.depthWrite = false;
        state.blend = BlendMode::Alpha;
        applyPassState(state, false);
        applyUniforms(world, *lineProgram_, nullptr, nullptr, Mat4(1), frame, nullptr, nullptr);
        glUniform4f(glGetUniformLocation(lineProgram_->program, "_Color"), c.r, c.g, c.b, c.a);
        glBindVertexArray(dynVao_);
        glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)),
                     data.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(data.size() / 8));
        glBindVertexArray(0);
        ++drawCalls_;
    }
}

void GlDevice::renderWorld(World& world) {
    std::vector<Camera*> cameras;
    for (Camera* c : world.findComponents<Camera>())
        if (c->isActiveAndEnabled())
            cameras.push_back(c);
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    bool screenDrawn = std::any_of(cameras.begin(), cameras.end(),
                                   [](const Camera* c) { return !c->targetTexture; });
    if (!screenDrawn)
        clear(world, nullptr, true, true, {0, 0, 0, 1});
    for (Camera* c : cameras) {
        Ref<Camera> ref(c);
        try {
            renderCamera(*c, nullptr, {});
        } catch (const std::exception& e) {
            logError(fmt::format("GlDevice: rendering the camera of {} failed: {}",
                                 ref ? ref->sceneObject().name() : std::string("?"), e.what()));
        }
    }
    drawUi(world);
}

void GlDevice::drawUi(World& world) {
    Graphics& g = Graphics::of(world);
    auto& quads = g.uiDrawList().quads;
    if (quads.empty())
        return;
    RenderImage& screen = g.screenImage();
    bindTarget(screen);
    const float w = static_cast<float>(screen.width()), h = static_cast<float>(screen.height());
    glUseProgram(uiProgram_->program);
    ShaderPass state;
    state.blend = BlendMode::Alpha;
    applyPassState(state, true);
    GLint color = glGetUniformLocation(uiProgram_->program, "_Color");
    GLint coverage = glGetUniformLocation(uiProgram_->program, "_Coverage");
    glBindVertexArray(dynVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
    for (const UiQuad& q : quads) {
        auto nx = [&](float x) { return x / w * 2 - 1; };
        auto ny = [&](float y) { return 1 - y / h * 2; };
        const float v[] = {nx(q.min.x), ny(q.max.y), 0, 0, 0, 0, q.uvMin.x, q.uvMax.y,
                           nx(q.max.x), ny(q.max.y), 0, 0, 0, 0, q.uvMax.x, q.uvMax.y,
                           nx(q.min.x), ny(q.min.y), 0, 0, 0, 0, q.uvMin.x, q.uvMin.y,
                           nx(q.max.x), ny(q.min.y), 0, 0, 0, 0, q.uvMax.x, q.uvMin.y};
        glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
        glUniform4f(color, q.color.r, q.color.g, q.color.b, q.color.a);
        glUniform1f(coverage, q.alphaTexture ? 1.0f : 0.0f);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, q.texture ? textureOf(*q.texture, q.texture) : whiteTexture_);
        bool clip = q.clipMax.x > q.clipMin.x && q.clipMax.y > q.clipMin.y;
        if (clip) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(static_cast<GLint>(q.clipMin.x), static_cast<GLint>(h - q.clipMax.y),
                      static_cast<GLsizei>(q.clipMax.x - q.clipMin.x),
                      static_cast<GLsizei>(q.clipMax.y - q.clipMin.y));
        }
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        ++drawCalls_;
        if (clip)
            glDisable(GL_SCISSOR_TEST);
    }
    glBindVertexArray(0);
}

std::vector<std::uint8_t> GlDevice::readPixels(RenderImage& img) {
    GlImage& gi = image(img);
    resolve(gi);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(gi.width) * gi.height * 4);
    if (!gi.color)
        return pixels;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gi.fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, gi.width, gi.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The device's rows start at the bottom; ours at the top.
    std::size_t row = static_cast<std::size_t>(gi.width) * 4;
    std::vector<std::uint8_t> line(row);
    for (int y = 0; y < gi.height / 2; ++y) {
        auto* a = pixels.data() + static_cast<std::size_t>(y) * row;
        auto* b = pixels.data() + static_cast<std::size_t>(gi.height - 1 - y) * row;
        std::memcpy(line.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, line.data(), row);
    }
    return pixels;
}

void GlDevice::present(RenderImage& img, int width, int height) {
    GlImage& gi = image(img);
    resolve(gi);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gi.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, gi.width, gi.height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlDevice::finish() {
    glFinish();
}

void GlDevice::collectGarbage() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (!it->second.owned || it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(meshes_, [](const auto& e) { return e.second.owner.expired(); });
}

} // namespace refit
