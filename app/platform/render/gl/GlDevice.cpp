/*
 * Carries out a FramePlan with OpenGL: execute() walks the passes, and executePass() turns their
 * operations into clears, draws and framebuffer copies on the pass's target. Meshes, textures and
 * programs are uploaded or compiled when first needed and cached; versions tell which copies are
 * stale, weak owners which are dead. A multisampled image is drawn into one framebuffer and
 * resolved into another before its colour is read. bound_ remembers the bound target, so code that
 * binds a framebuffer by other means resets it, and steps that may upload or resolve come before
 * the final bindTarget() and scissor of a draw.
 */
#include "platform/render/gl/GlDevice.h"

#include "platform/core/Log.h"
#include "platform/render/FramePlan.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderImage.h"
#include "platform/render/Shader.h"
#include "platform/render/ShaderSource.h"
#include "platform/render/gl/detail/EdgeSmoothing.h"
#include "platform/render/gl/detail/GlResources.h"
#include "platform/render/gl/detail/MipChain.h"

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <variant>

namespace refit {

using detail::GlImage;
using detail::GlMesh;
using detail::GlProgram;
using detail::UniformSource;

namespace {

// Sets the depth, culling, blend and colour mask state anew for a pass, because GL keeps whatever
// the previous draw left. An image pass ignores the pass's depth and cull settings but still
// honours its blend mode and colour mask.
void applyPassState(const ShaderPass& pass, bool image) {
    if (image) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
    } else {
        // GL writes no depth while the depth test is disabled, so such a pass leaves the depth
        // buffer alone whatever its depthWrite says.
        if (pass.depthTest == DepthTest::Always) {
            glDisable(GL_DEPTH_TEST);
        } else {
            glEnable(GL_DEPTH_TEST);
            // Indexed by the enumerator's value, so the order here has to follow the order of
            // DepthTest.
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
        // Alpha has its own factors so that coverage adds up. Drawing alpha 0.5 over an opaque
        // pixel gives 0.5 × 1 + 1 × 0.5 = 1; with the colour factors it would be 0.5 × 0.5 + 1 ×
        // 0.5 = 0.75, and the target would turn translucent.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case BlendMode::Additive:
        glEnable(GL_BLEND);
        // The source is added at full strength; its alpha does not scale it.
        glBlendFunc(GL_ONE, GL_ONE);
        break;
    case BlendMode::Premultiplied:
        glEnable(GL_BLEND);
        // The colour is expected to be multiplied by its alpha already, so only the destination is
        // scaled.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    }
    glColorMask(pass.colorWrite[0], pass.colorWrite[1], pass.colorWrite[2], pass.colorWrite[3]);
}

// Both formats have the same device layout, so that a framebuffer copy between them is exact.
bool sameLayout(RenderImageFormat a, RenderImageFormat b) {
    auto eightBitRgba = [](RenderImageFormat f) {
        return f == RenderImageFormat::Default || f == RenderImageFormat::ARGB32;
    };
    // Equal formats match except for two depth images, because copyImage() copies colour only.
    // Different formats match only when both are among the two eight-bit ones.
    return a == b ? a != RenderImageFormat::Depth : eightBitRgba(a) && eightBitRgba(b);
}

} // namespace

// Makes the device on the first call and returns the same one afterwards, so the options of later
// calls have no effect. The context has to exist before the constructor runs, since that issues GL
// calls at once.
GlDevice& GlDevice::instance(const GlContext::Options& options) {
    static GlDevice* device = nullptr;
    if (!device) {
        GlContext::ensure(options);
        device = new GlDevice(); // lives as long as the context: to the end of the process
        RenderDevice::setCurrent(device);
    }
    return *device;
}

// Builds what the operations share: the four built-in programs, three vertex arrays and the white
// texture. The vertex arrays have one layout of eight floats: position at location 0, three floats
// at location 1 that the quads here leave zero, and texture coordinates at location 2. A failed
// built-in program throws, because the drawing code uses these programs without checking them
// again.
GlDevice::GlDevice() {
    detail::markGlAlive();
    std::string error;
    copyProgram_ = detail::buildProgram(builtin::ImageVertex, builtin::CopyFragment, error);
    lineProgram_ = detail::buildProgram(builtin::LineVertex, builtin::LineFragment, error);
    uiProgram_ = detail::buildProgram(builtin::ImageVertex, builtin::UiFragment, error);
    smoothProgram_ =
        detail::buildProgram(builtin::ImageVertex, detail::EdgeSmoothingFragment, error);
    if (copyProgram_->failed || lineProgram_->failed || uiProgram_->failed ||
        smoothProgram_->failed)
        throw std::runtime_error("GlDevice: the built-in programs do not compile: " + error);
    // A triangle strip in the order bottom left, bottom right, top left, top right. The texture
    // coordinates are (x + 1) / 2 and (y + 1) / 2, so corner (-1, -1) reads (0, 0) and a render
    // image is copied without being turned over.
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
    // The pointer calls record the buffer bound at that moment in the vertex array, so the buffer
    // has to be bound first. Later draws then need only the vertex array.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(6 * sizeof(float)));
    // Lines and backgrounds refill this buffer for each draw. Giving the same buffer name new
    // storage keeps the attribute pointers below valid.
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
    // The UI has a buffer of its own, because drawUi() keeps its storage from one call to the next
    // and tracks the capacity, which the refills of the other buffer would upset.
    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    for (GLuint i = 0; i < 3; ++i)
        glEnableVertexAttribArray(i);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    // Bound wherever a texture is absent or unusable. Sampling it gives 1 in each channel, so a
    // shader that multiplies by the texture keeps its plain colour.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps; with one level only, the texture would count
    // as incomplete and not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The view matrix mirrors z (objects look along +z), which turns the winding of
    // counter-clockwise meshes on screen.
    glFrontFace(GL_CW);
}

GlDevice::~GlDevice() {
    // GL calls need a live context. Once it is gone, the names below have gone with it.
    if (!detail::glAlive())
        return;
    for (void* sync : framesInFlight_)
        glDeleteSync(static_cast<GLsync>(sync));
    for (void* sync : piecesInFlight_)
        glDeleteSync(static_cast<GLsync>(sync));
    // GL ignores the name 0 here, so this also holds when smoothEdges() never made its image.
    glDeleteFramebuffers(1, &smoothFbo_);
    glDeleteTextures(1, &smoothTexture_);
}

namespace {
// Adds a fence after what is queued and waits for the oldest ones until at most `most` are
// unfinished. Bounded, so that a lost device slows frames down instead of hanging them.
void fenceAndBound(std::deque<void*>& fences, std::size_t most) {
    // A fence that cannot be made is not stored, but the loop below still enforces the limit on
    // the older ones.
    if (GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0))
        fences.push_back(sync);
    while (fences.size() > most) {
        // GL counts this timeout in nanoseconds, so the wait ends after five seconds at most.
        constexpr GLuint64 FiveSeconds = 5'000'000'000;
        auto oldest = static_cast<GLsync>(fences.front());
        // The flush bit sends the queued commands along with the wait; without it the fence itself
        // could still be sitting unsent in the queue. The result is not looked at: after a timeout
        // the fence is dropped like a finished one.
        glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, FiveSeconds);
        glDeleteSync(oldest);
        fences.pop_front();
    }
}
} // namespace

// Keeps the CPU from running far ahead of the device: beyond MaxFramesInFlight pending fences, the
// call blocks on the oldest frame.
void GlDevice::endFrame() {
    fenceAndBound(framesInFlight_, MaxFramesInFlight);
}

// Counts the triangles of mesh draws and closes a piece once TrianglesPerPiece is reached. The
// count starts again at zero without carrying the excess, so one huge draw makes a single fence,
// and it runs on across passes and frames.
void GlDevice::submitted(std::size_t triangles) {
    pieceTriangles_ += triangles;
    if (pieceTriangles_ < TrianglesPerPiece)
        return;
    pieceTriangles_ = 0;
    // A fence sends what was queued to the rasterizer, which draws it while the next piece is
    // queued.
    fenceAndBound(piecesInFlight_, MaxPiecesInFlight);
}

// Returns the device side of an image, making it on first use or when the data attached is not a
// GlImage. Since that can change the framebuffer binding, callers that bind framebuffers by hand
// fetch their images first.
GlImage& GlDevice::image(RenderImage& img) {
    auto* gi = dynamic_cast<GlImage*>(img.deviceData());
    if (!gi) {
        auto made = detail::makeImage(img);
        gi = made.get();
        img.setDeviceData(std::move(made));
        bound_ = nullptr; // making the image bound its framebuffer
    }
    return *gi;
}

// Forces the storage to be made now instead of at the first draw or read.
void GlDevice::allocate(RenderImage& img) {
    image(img);
}

// Makes the image the draw target with a viewport over its whole size. Binding counts as drawing:
// a multisampled image is marked as ahead of its resolved copy from here on, until resolve() runs.
void GlDevice::bindTarget(RenderImage& target) {
    GlImage& gi = image(target);
    if (gi.samples > 1)
        gi.needsResolve = true;
    // Compares the image's address with the last one bound. Code that binds another draw
    // framebuffer without resetting bound_ would make this return early, and the next draw would
    // land in the wrong image.
    if (bound_ == &target)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, gi.samples > 1 ? gi.msFbo : gi.fbo);
    glViewport(0, 0, gi.width, gi.height);
    bound_ = &target;
}

// Copies the samples of a multisampled image into the single-sampled framebuffer whose colour
// texture others read. Does nothing when there are no samples or nothing was bound for drawing
// since the last copy. Only colour is copied; depth stays in the multisampled framebuffer.
void GlDevice::resolve(GlImage& gi) {
    if (gi.samples <= 1 || !gi.needsResolve)
        return;
    // A blit obeys the scissor, so a rectangle left over from a pass would leave part of the image
    // unresolved. The test stays off afterwards, and callers set theirs again before drawing.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gi.msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gi.fbo);
    glBlitFramebuffer(0, 0, gi.width, gi.height, 0, 0, gi.width, gi.height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    gi.needsResolve = false;
    // Read and draw framebuffers now differ, so the next bindTarget() has to bind for real.
    bound_ = nullptr;
}

// Returns the GL name to sample for a texture, uploading it if its version, size or owner changed,
// and the white texture when there is nothing valid to draw. An upload binds to the active texture
// unit and a render image may be resolved, so callers choose the unit first and bind their target
// afterwards.
unsigned GlDevice::textureOf(const Texture& texture, const std::shared_ptr<Texture>& owner) {
    if (auto* ri = dynamic_cast<const RenderImage*>(&texture)) {
        // The cast is needed because making or resolving the device image changes state attached
        // to it.
        GlImage& gi = image(const_cast<RenderImage&>(*ri));
        resolve(gi);
        // An image without colour is a depth image, which is sampled through its depth texture.
        return gi.color ? gi.color : gi.depth;
    }
    if (texture.pixelsReleased()) {
        // Its pixels live on this device only: what was uploaded is all there is to draw.
        auto it = textures_.find(&texture);
        // Without a matching upload there are no pixels to fall back on, so white is drawn instead
        // of an outdated picture.
        if (it == textures_.end() || !it->second.id || it->second.version != texture.version())
            return whiteTexture_;
        const auto& e = it->second;
        // The cache is keyed by address, and a new texture may get the address of a dead one. Two
        // owners are the same when neither orders before the other; this compares control blocks
        // and so still works once the stored owner has expired. A caller that passes no owner
        // accepts the entry as it is.
        bool sameOwner =
            !owner || (e.owned && !e.owner.owner_before(owner) && !owner.owner_before(e.owner));
        return sameOwner ? e.id : whiteTexture_;
    }
    // A buffer shorter than width × height × 4 would make the upload read past its end. Images
    // that have a size but no pixels also end here.
    if (texture.width() <= 0 || texture.height() <= 0 ||
        texture.pixels().size() < static_cast<std::size_t>(texture.width()) *
                                      static_cast<std::size_t>(texture.height()) * 4)
        return whiteTexture_;
    // A texture not seen before is the moment the cache grows, so entries of dead textures go
    // first. Repeated draws of known textures skip this walk over the cache.
    if (owner && !textures_.contains(&texture))
        dropDeadTextures();
    auto& e = textures_[&texture];
    // Stricter than the check for released pixels: without an owner, only an entry that was itself
    // stored without one matches.
    bool sameOwner = owner
                         ? (e.owned && !e.owner.owner_before(owner) && !owner.owner_before(e.owner))
                         : !e.owned;
    if (e.id && e.version == texture.version() && sameOwner)
        return e.id;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A texture that releases its pixels is no stream: pixels set again get whole new storage.
    if (e.id && sameOwner && e.width == texture.width() && e.height == texture.height() &&
        !texture.releasesAfterUpload()) {
        // Changed since its upload: a stream (camera picture, video frame). Its storage is
        // reused, and it keeps no mip chain: rebuilding one every frame costs a pass over the
        // picture, and a stream is drawn about its own size.
        if (!e.streaming) {
            // New storage of one level: the old one's mip chain goes with it.
            glDeleteTextures(1, &e.id);
            glGenTextures(1, &e.id);
            glBindTexture(GL_TEXTURE_2D, e.id);
            // One level with a filter that uses no mipmaps makes a complete texture, so no chain
            // has to be built.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, texture.pixels().data());
            // With size and owner unchanged, the first version drawn gets a mip chain, the second
            // moves to this one-level storage, and from the third on only the pixels are replaced
            // in the branch below.
            e.streaming = true;
        } else {
            glBindTexture(GL_TEXTURE_2D, e.id);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width(), texture.height(), GL_RGBA,
                            GL_UNSIGNED_BYTE, texture.pixels().data());
        }
        e.version = texture.version();
        return e.id;
    }
    if (e.id)
        glDeleteTextures(1, &e.id); // a new size or owner: new storage with its mip chain
    glGenTextures(1, &e.id);
    glBindTexture(GL_TEXTURE_2D, e.id);
    // Works on the texture just bound, so the bind above has to come first.
    detail::uploadWithMipChain(texture.pixels().data(), texture.width(), texture.height());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // The size is stored for the next change of version: only equal dimensions allow the stream
    // path above to reuse this storage.
    e.width = texture.width();
    e.height = texture.height();
    e.streaming = false;
    e.version = texture.version();
    e.owner = owner;
    // An empty weak owner also reports itself as expired. The flag tells an entry that never had
    // an owner from one whose texture has died.
    e.owned = owner != nullptr;
    // Only an owned entry outlives collectGarbage() while its texture lives, so only then may
    // the device be the one holder of the pixels.
    if (owner && texture.releasesAfterUpload())
        const_cast<Texture&>(texture).releasePixels(); // a const view of a mutable asset
    return e.id;
}

namespace {
// A device copy kept for a mesh edited after it released its attributes (reported once).
constexpr std::uint64_t ReportedEdit = ~std::uint64_t{0};
} // namespace

// Returns the uploaded mesh for drawing, bringing it up to date first, or nullptr when there is
// nothing to draw. Callers test for nullptr before using the result.
GlMesh* GlDevice::meshOf(const std::shared_ptr<Mesh>& mesh) {
    if (!mesh || mesh->positions.empty() || mesh->indices.empty())
        return nullptr;
    auto& e = meshes_[mesh.get()];
    // The map is keyed by address, so a new mesh may find the entry of a dead one. Its device copy
    // is dropped even if the version numbers should agree.
    if (e.gpu && e.owner.lock() != mesh)
        e.gpu.reset();
    if (!e.gpu)
        e.gpu = std::make_unique<GlMesh>();
    if (e.gpu->version != mesh->version() || !e.gpu->vao) {
        if (mesh->attributesReleased()) {
            // Edited after it gave its normals and texture coordinates up: an upload now would
            // draw it unlit and untextured, so the copy on the device stays.
            if (e.gpu->version != ReportedEdit)
                logError("GlDevice: the mesh \"{}\" was changed after its upload released its "
                         "normals and texture coordinates; the uploaded mesh is drawn",
                         mesh->name);
            // No earlier upload exists to keep drawing, so the mesh is skipped.
            if (!e.gpu->vao)
                return nullptr;
            // Marks the kept copy, so that later draws come through this branch again without
            // logging the message again.
            e.gpu->version = ReportedEdit;
            e.owner = mesh;
            return e.gpu.get();
        }
        detail::uploadMesh(*e.gpu, *mesh);
        // Releasing has to follow the upload, which still needs the attributes. After that the
        // device holds the copy that gets drawn.
        if (mesh->releasesAfterUpload())
            mesh->releaseAttributes();
    }
    e.owner = mesh;
    return e.gpu.get();
}

// Returns the compiled program of one shader pass, or nullptr if it failed. The key holds the
// shader's version, so a changed shader is compiled anew. Failures are cached as well: a broken
// shader is compiled and logged once per version and pass, not at each draw.
GlProgram* GlDevice::programOf(const Shader& shader, int pass) {
    auto& p = programs_[{shader.version(), pass}];
    if (!p) {
        std::string error;
        p = detail::buildProgram(shader, pass, error);
        if (p->failed)
            logError("GlDevice: the shader \"{}\" pass {} does not compile: {}", shader.name(),
                     pass, error);
    }
    return p->failed ? nullptr : p.get();
}

// Fills the uniforms that the program declares. The program must already be current, since GL sets
// uniforms on the one in use. Material, shader, globals and main texture may each be null. Texture
// uniforms can resolve a render image and so change the framebuffer, which is why callers bind
// their target after this call.
void GlDevice::applyUniforms(const GlProgram& program, const Material* material,
                             const Shader* shader, const Mat4& model, const ViewParams& frame,
                             const ShaderGlobals* globals, const Texture* mainTexture) {
    auto textureFor = [&](const detail::GlUniform& u, std::shared_ptr<Texture>& owner) {
        // The source of a blit takes the place of any _MainTex the material has. It comes as a
        // plain pointer, so there is no owner to hand on.
        if (mainTexture && u.property == "_MainTex") {
            owner = nullptr;
            return mainTexture;
        }
        if (material) {
            // An entry that holds a null texture counts as absent, and the search goes on to the
            // globals.
            auto it = material->textures().find(u.property);
            if (it != material->textures().end() && it->second) {
                owner = it->second;
                return static_cast<const Texture*>(owner.get());
            }
        }
        // The caller's shared pointer receives the owner, which keeps the texture alive while the
        // returned raw pointer is in use.
        owner = globals ? globals->texture(u.propertyId) : nullptr;
        return static_cast<const Texture*>(owner.get());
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
            // Applied from right to left: model to world, world to view, view to clip space.
            Mat4 mvp = frame.projection * frame.view * model;
            glUniformMatrix4fv(u.location, 1, GL_FALSE, glm::value_ptr(mvp));
            break;
        }
        case UniformSource::NormalMatrix: {
            // The inverse transpose keeps normals perpendicular under uneven scaling. With a scale
            // of (2, 1, 1) the tangent (1, -1, 0) becomes (2, -1, 0) and the normal (1, 1, 0)
            // becomes (0.5, 1, 0), whose dot product is 0; the model matrix itself would give (2,
            // 1, 0) and a product of 3.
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
            // The value is searched in a fixed order: the material's colour, vector and float,
            // then the globals' vector and scalar, then the shader's default. A single float
            // travels in x. If no shader is given either, the value stays zero.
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
                if (const Vec4* gv = globals ? globals->vector(u.propertyId) : nullptr) {
                    v = *gv;
                    found = true;
                } else if (const float* gf = globals ? globals->scalar(u.propertyId) : nullptr) {
                    v = Vec4(*gf, 0, 0, 0);
                    found = true;
                }
            }
            if (!found && shader)
                v = shader->defaultValue(u.property);
            // GL rejects a setter that does not fit the declared type, so the four components are
            // narrowed here. An int takes x cut towards zero, so 2.9 becomes 2.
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
            // The unit has to be active before textureOf() runs: an upload there binds its
            // texture, and on the wrong unit it would replace one already set for this draw.
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.unit));
            glBindTexture(GL_TEXTURE_2D, t ? textureOf(*t, owner) : whiteTexture_);
            break;
        }
        case UniformSource::TextureTransform: {
            // Packed as scale in xy and offset in zw. Without a material it is (1, 1, 0, 0), which
            // leaves texture coordinates unchanged.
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
            // A missing or empty texture counts as 1 × 1, the size of the white texture bound in
            // its place, which also avoids dividing by zero. A 256 × 128 texture gives
            // (0.00390625, 0.0078125, 256, 128).
            float w = t && t->width() > 0 ? static_cast<float>(t->width()) : 1;
            float h = t && t->height() > 0 ? static_cast<float>(t->height()) : 1;
            glUniform4f(u.location, 1 / w, 1 / h, w, h);
            break;
        }
        default:
            break;
        }
    }
    // Later binds that choose no unit, such as the one in smoothEdges(), then go to unit 0 instead
    // of the last sampler's.
    glActiveTexture(GL_TEXTURE0);
}

// Runs the passes in plan order. With an observer set, it also measures each pass, at the price of
// draining the device between them.
void GlDevice::execute(const FramePlan& plan) {
    // Images may have come and gone since the last plan: nothing is known to be bound.
    bound_ = nullptr;
    if (!passObserver_) {
        for (const RenderPass& pass : plan.passes)
            executePass(plan, pass);
        return;
    }
    // CPU time of the whole process, summed over its threads. Four threads busy for 10 ms count as
    // 40 ms, so with a software rasterizer this can exceed the elapsed time.
    auto cpuNow = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    // Waits for work queued before the plan, which would otherwise be charged to the first pass.
    glFinish();
    for (const RenderPass& pass : plan.passes) {
        auto start = std::chrono::steady_clock::now();
        double cpuStart = cpuNow();
        executePass(plan, pass);
        // Drawing calls only queue work, so the clocks are read after the device has finished the
        // pass.
        glFinish();
        passObserver_(
            pass, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            cpuNow() - cpuStart);
    }
}

// Performs the operations of one pass in order on its target. Operations refer to views and
// globals by index; an index outside the plan's list gives default view parameters or no globals.
void GlDevice::executePass(const FramePlan& plan, const RenderPass& pass) {
    RenderImage& target = *pass.target;
    auto globalsAt = [&](int index) {
        return index >= 0 && static_cast<std::size_t>(index) < plan.globals.size()
                   ? &plan.globals[static_cast<std::size_t>(index)]
                   : nullptr;
    };
    static const ViewParams NoView;
    auto viewAt = [&](int index) -> const ViewParams& {
        return index >= 0 && static_cast<std::size_t>(index) < plan.views.size()
                   ? plan.views[static_cast<std::size_t>(index)]
                   : NoView;
    };
    // The pass's scissor, clipped to the target; a pass whose rectangle is empty draws nothing.
    int clipX = 0, clipY = 0, clipW = pass.width, clipH = pass.height;
    if (pass.scissor) {
        const PixelRect& r = *pass.scissor;
        // Both edges are clamped and the size is their difference. For a pass 100 wide, x = -10
        // with width 30 gives clipX = 0 and clipW = 20; clamping the width by itself would leave
        // 30 and draw 10 pixels too many.
        clipX = std::clamp(r.x, 0, pass.width);
        clipY = std::clamp(r.y, 0, pass.height);
        clipW = std::clamp(r.x + r.width, 0, pass.width) - clipX;
        clipH = std::clamp(r.y + r.height, 0, pass.height) - clipY;
        if (r.empty() || clipW <= 0 || clipH <= 0)
            return;
    }
    // Set right before each drawing call: resolves and copies on the way turn it off.
    auto scissor = [&] {
        // The test is switched off explicitly, since an earlier pass may have left it on.
        if (!pass.scissor) {
            glDisable(GL_SCISSOR_TEST);
            return;
        }
        glEnable(GL_SCISSOR_TEST);
        glScissor(clipX, clipY, clipW, clipH);
    };
    bindTarget(target);
    for (const PlanOp& op : pass.ops) {
        // A return inside the visitor ends only the current operation; the loop goes on with the
        // next one.
        std::visit(
            [&](const auto& o) {
                using O = std::decay_t<decltype(o)>;
                if constexpr (std::is_same_v<O, plan::Clear>) {
                    bindTarget(target);
                    scissor();
                    // glClear obeys the write masks, and a previous draw may have switched them
                    // off, as image passes do with depth. The scissor set above limits the clear
                    // as well.
                    glDepthMask(GL_TRUE);
                    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                    glClearColor(o.value.r, o.value.g, o.value.b, o.value.a);
                    glClearDepth(1.0);
                    GLbitfield bits =
                        (o.depth ? GL_DEPTH_BUFFER_BIT : 0) | (o.color ? GL_COLOR_BUFFER_BIT : 0);
                    // The drawn rectangle tells smoothEdges() where geometry lies. A full colour
                    // clear wipes that geometry, so the record starts again; clearing depth alone
                    // keeps it.
                    if (o.color && !pass.scissor) // a partial clear keeps what is around it
                        image(target).drawn = {};
                    if (bits)
                        glClear(bits);
                } else if constexpr (std::is_same_v<O, plan::Draw>) {
                    GlMesh* mesh = meshOf(o.mesh);
                    if (!mesh || o.firstIndex >= mesh->indexCount)
                        return;
                    // The range is cut to what the uploaded mesh holds. With 300 indices, a
                    // request for 120 from index 240 draws 60.
                    std::uint32_t count = std::min(o.indexCount, mesh->indexCount - o.firstIndex);
                    const Shader& shader = *o.shader;
                    // A negative pass means all passes of the shader. A number past the last one
                    // gives an empty loop: pass 2 of a two-pass shader runs from 2 to min(3, 2) =
                    // 2.
                    int from = o.pass < 0 ? 0 : o.pass;
                    int to =
                        o.pass < 0 ? shader.passCount() : std::min(o.pass + 1, shader.passCount());
                    const ViewParams& view = viewAt(o.view);
                    const ShaderGlobals* globals = globalsAt(o.globals);
                    GlImage& drawnInto = image(target);
                    // Records the screen rectangle of the mesh's bounds for smoothEdges(). It
                    // covers the whole mesh even if only some of its indices are drawn.
                    drawnInto.drawn.add(detail::screenRect(o.mesh->bounds(),
                                                           view.projection * view.view * o.model,
                                                           drawnInto.width, drawnInto.height));
                    for (int p = from; p < to; ++p) {
                        GlProgram* program = programOf(shader, p);
                        if (!program)
                            continue;
                        glUseProgram(program->program);
                        // A copy, because the transparent queue changes it. There a pass without
                        // blending of its own gets alpha blending and stops writing depth, so that
                        // it does not hide surfaces behind it that are drawn later.
                        ShaderPass state = shader.passes()[static_cast<std::size_t>(p)];
                        if (o.transparentQueue && state.blend == BlendMode::Off) {
                            state.blend = BlendMode::Alpha;
                            state.depthWrite = false;
                        }
                        applyPassState(state, false);
                        applyUniforms(*program, o.material, &shader, o.model, view, globals,
                                      nullptr);
                        // Binding textures may have resolved an image, which rebinds.
                        bindTarget(target);
                        scissor();
                        glBindVertexArray(mesh->vao);
                        // The last argument is a byte offset into the index buffer of the vertex
                        // array: first index 240 with two-byte indices starts at byte 480.
                        glDrawElements(
                            GL_TRIANGLES, static_cast<GLsizei>(count), mesh->indexType,
                            reinterpret_cast<void*>(static_cast<std::uintptr_t>(o.firstIndex) *
                                                    mesh->indexSize));
                        ++drawCalls_;
                        submitted(count / 3);
                    }
                    glBindVertexArray(0);
                } else if constexpr (std::is_same_v<O, plan::Blit>) {
                    // Comes before the copy or draw so that both ways of doing the blit, including
                    // the early return, pass the rectangle on.
                    carryDrawnRect(*o.source, target);
                    if (!o.shader && copyImage(*o.source, target, scissor))
                        return;
                    // May upload or resolve the source and leave another framebuffer bound, so the
                    // target is bound only afterwards.
                    unsigned sourceId = textureOf(*o.source, nullptr);
                    bindTarget(target);
                    scissor();
                    if (!o.shader) {
                        glUseProgram(copyProgram_->program);
                        applyPassState(ShaderPass{}, true);
                        glActiveTexture(GL_TEXTURE0);
                        glBindTexture(GL_TEXTURE_2D, sourceId);
                        fullscreenQuad();
                        return;
                    }
                    ViewParams view;
                    // Holds the size and one plus its reciprocal: a 1000 × 500 pass gives (1000,
                    // 500, 1.001, 1.002).
                    view.screen = {static_cast<float>(pass.width), static_cast<float>(pass.height),
                                   1 + 1.0f / pass.width, 1 + 1.0f / pass.height};
                    // endPass is exclusive. A pass that does not compile is skipped and the others
                    // still run.
                    for (int p = o.firstPass; p < o.endPass; ++p) {
                        GlProgram* program = programOf(*o.shader, p);
                        if (!program)
                            continue;
                        glUseProgram(program->program);
                        applyPassState(o.shader->passes()[static_cast<std::size_t>(p)], true);
                        applyUniforms(*program, o.material, o.shader, Mat4(1), view,
                                      globalsAt(o.globals), o.source);
                        bindTarget(target);
                        scissor();
                        fullscreenQuad();
                    }
                } else if constexpr (std::is_same_v<O, plan::CopyDepth>) {
                    // The pass's own target is the source here. Both images are fetched before the
                    // binds, since making one would change the binding.
                    GlImage& from = image(target);
                    GlImage& to = image(*o.to);
                    glDisable(GL_SCISSOR_TEST);
                    glBindFramebuffer(GL_READ_FRAMEBUFFER,
                                      from.samples > 1 ? from.msFbo : from.fbo);
                    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.fbo);
                    // GL accepts only the nearest filter for depth. The scissor is off because a
                    // blit would obey it.
                    glBlitFramebuffer(0, 0, from.width, from.height, 0, 0, to.width, to.height,
                                      GL_DEPTH_BUFFER_BIT, GL_NEAREST);
                    bound_ = nullptr;
                } else if constexpr (std::is_same_v<O, plan::Lines>) {
                    if (o.vertexCount == 0)
                        return;
                    bindTarget(target);
                    glUseProgram(lineProgram_->program);
                    ShaderPass state;
                    // The strip can show either side to the camera, so nothing is culled. Depth is
                    // not written, so lines do not hide what is drawn after them.
                    state.cull = CullMode::Off;
                    state.depthWrite = false;
                    state.blend = BlendMode::Alpha;
                    applyPassState(state, false);
                    applyUniforms(*lineProgram_, nullptr, nullptr, Mat4(1), viewAt(o.view), nullptr,
                                  nullptr);
                    // Set after applyUniforms(), which has no material, shader or globals here to
                    // find the colour in and could overwrite it with zero.
                    glUniform4f(glGetUniformLocation(lineProgram_->program, "_Color"), o.color.r,
                                o.color.g, o.color.b, o.color.a);
                    GlImage& drawnInto = image(target);
                    const ViewParams& lineView = viewAt(o.view);
                    // Vertices are eight floats with the position first, so vertex 4 starts at
                    // float 32. The early return for an empty range guarantees that the first
                    // vertex read below exists.
                    const float* v = plan.lineVertices.data() + o.firstVertex * 8;
                    Vec3 lo(v[0], v[1], v[2]), hi = lo;
                    for (std::size_t i = 1; i < o.vertexCount; ++i) {
                        Vec3 p(v[i * 8], v[i * 8 + 1], v[i * 8 + 2]);
                        lo = glm::min(lo, p);
                        hi = glm::max(hi, p);
                    }
                    drawnInto.drawn.add(detail::screenRect(Aabb::fromMinMax(lo, hi),
                                                           lineView.projection * lineView.view,
                                                           drawnInto.width, drawnInto.height));
                    glBindVertexArray(dynVao_);
                    glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
                    // New storage for each draw lets the driver keep the old contents for draws
                    // still in flight instead of waiting for them.
                    glBufferData(GL_ARRAY_BUFFER,
                                 static_cast<GLsizeiptr>(o.vertexCount * 8 * sizeof(float)),
                                 plan.lineVertices.data() + o.firstVertex * 8, GL_STREAM_DRAW);
                    scissor();
                    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(o.vertexCount));
                    glBindVertexArray(0);
                    ++drawCalls_;
                } else if constexpr (std::is_same_v<O, plan::Background>) {
                    if (!o.texture)
                        return;
                    glUseProgram(copyProgram_->program);
                    applyPassState(ShaderPass{}, true);
                    glActiveTexture(GL_TEXTURE0);
                    // Done before binding the target, because the texture may be uploaded or
                    // resolved here. The drawn rectangle is left alone, so smoothEdges() does not
                    // treat the picture as geometry.
                    glBindTexture(GL_TEXTURE_2D, textureOf(*o.texture, o.texture));
                    bindTarget(target);
                    scissor();
                    // Over the area (normalised device corners), the texture's first row at
                    // its top edge.
                    float x0 = -1, y0 = -1, x1 = 1, y1 = 1;
                    if (o.area) {
                        const float w = static_cast<float>(pass.width),
                                    h = static_cast<float>(pass.height);
                        // Maps pixels to the range -1 to 1. In an 800-wide pass, an area at x =
                        // 200 with width 400 runs from -0.5 to 0.5. The area's y counts from the
                        // bottom, as the pass's scissor does.
                        x0 = 2 * static_cast<float>(o.area->x) / w - 1;
                        x1 = 2 * static_cast<float>(o.area->x + o.area->width) / w - 1;
                        y0 = 2 * static_cast<float>(o.area->y) / h - 1;
                        y1 = 2 * static_cast<float>(o.area->y + o.area->height) / h - 1;
                    }
                    const float v[] = {x0, y0, 0, 0, 0, 0, 0, 1, x1, y0, 0, 0, 0, 0, 1, 1,
                                       x0, y1, 0, 0, 0, 0, 0, 0, x1, y1, 0, 0, 0, 0, 1, 0};
                    glBindVertexArray(dynVao_);
                    glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
                    glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
                    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
                    glBindVertexArray(0);
                    ++drawCalls_;
                } else if constexpr (std::is_same_v<O, plan::UiQuads>) {
                    if (o.quads && !o.quads->empty())
                        drawUi(target, *o.quads);
                } else if constexpr (std::is_same_v<O, plan::SmoothEdges>) {
                    smoothEdges(target, o.area ? &*o.area : nullptr);
                }
            },
            op);
    }
}

// Tries to do a plain blit as a framebuffer copy and returns false, with nothing copied, when the
// images do not allow it; the caller then draws a quad instead. It needs two different render
// images of equal size and layout, both with colour.
bool GlDevice::copyImage(const Texture& source, RenderImage& target,
                         const std::function<void()>& scissor) {
    auto* from = dynamic_cast<const RenderImage*>(&source);
    if (!from || from == &target || !sameLayout(from->format(), target.format()))
        return false;
    GlImage& src = image(const_cast<RenderImage&>(*from));
    GlImage& dst = image(target);
    // A multisampled target is refused because its drawing lives in the other framebuffer: a copy
    // into the resolved one would be overwritten by the next resolve.
    if (!src.color || !dst.color || dst.samples > 1 || src.width != dst.width ||
        src.height != dst.height)
        return false;
    // A framebuffer copy of one size and layout: the driver copies memory instead of shading
    // every pixel.
    resolve(src);
    // The binds follow resolve(), which changes both of them. The scissor is set after it too,
    // because resolve() turns the test off.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst.fbo);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    scissor();
    glBlitFramebuffer(0, 0, src.width, src.height, 0, 0, dst.width, dst.height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    bound_ = nullptr;
    ++drawCalls_;
    return true;
}

// Draws the quads in list order with one draw call each. All vertices go into the buffer first;
// the second loop then changes only colour, texture and clip between draws.
void GlDevice::drawUi(RenderImage& screen, const std::vector<UiQuad>& quads) {
    bindTarget(screen);
    // The UI clips quad by quad; nothing of an earlier pass's scissor applies.
    glDisable(GL_SCISSOR_TEST);
    const float w = static_cast<float>(screen.width()), h = static_cast<float>(screen.height());
    glUseProgram(uiProgram_->program);
    ShaderPass state;
    state.blend = BlendMode::Alpha;
    applyPassState(state, true);
    GLint color = glGetUniformLocation(uiProgram_->program, "_Color");
    GLint coverage = glGetUniformLocation(uiProgram_->program, "_Coverage");
    // UI pixels count from the top and device coordinates from the bottom, so y is turned over. On
    // a screen 1080 high, y = 0 maps to 1, y = 270 to 0.5 and y = 1080 to -1.
    auto nx = [&](float x) { return x / w * 2 - 1; };
    auto ny = [&](float y) { return 1 - y / h * 2; };
    uiVertices_.clear();
    // Each quad is a strip starting at its bottom left. The bottom corners take uvMax.y, because
    // texture rows run from the top.
    for (const UiQuad& q : quads)
        uiVertices_.insert(uiVertices_.end(),
                           {nx(q.min.x), ny(q.max.y), 0, 0, 0, 0, q.uvMin.x, q.uvMax.y,
                            nx(q.max.x), ny(q.max.y), 0, 0, 0, 0, q.uvMax.x, q.uvMax.y,
                            nx(q.min.x), ny(q.min.y), 0, 0, 0, 0, q.uvMin.x, q.uvMin.y,
                            nx(q.max.x), ny(q.min.y), 0, 0, 0, 0, q.uvMax.x, q.uvMin.y});
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    std::size_t bytes = uiVertices_.size() * sizeof(float);
    // Capacity at least doubles when it is too small, so a growing UI seldom reallocates: needing
    // 1200 bytes with 1000 available allocates 2000.
    if (bytes > uiCapacity_) {
        uiCapacity_ = std::max(bytes, uiCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiCapacity_), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), uiVertices_.data());
    GLint first = 0;
    for (const UiQuad& q : quads) {
        glUniform4f(color, q.color.r, q.color.g, q.color.b, q.color.a);
        glUniform1f(coverage, q.alphaTexture ? 1.0f : 0.0f);
        glActiveTexture(GL_TEXTURE0);
        // A quad without a texture samples white and so shows its plain colour. A render image may
        // be resolved here, which is why the target is bound again on the next line.
        glBindTexture(GL_TEXTURE_2D, q.texture ? textureOf(*q.texture, q.texture) : whiteTexture_);
        bindTarget(screen);
        // Both sides have to be positive, so the default rectangle of zeros means no clipping.
        bool clip = q.clipMax.x > q.clipMin.x && q.clipMax.y > q.clipMin.y;
        if (clip) {
            glEnable(GL_SCISSOR_TEST);
            // The scissor counts from the bottom, so its lower edge is h - clipMax.y. On a screen
            // 600 high, a clip from y = 100 to 150 starts at 450 and is 50 high.
            glScissor(static_cast<GLint>(q.clipMin.x), static_cast<GLint>(h - q.clipMax.y),
                      static_cast<GLsizei>(q.clipMax.x - q.clipMin.x),
                      static_cast<GLsizei>(q.clipMax.y - q.clipMin.y));
        }
        glDrawArrays(GL_TRIANGLE_STRIP, first, 4);
        // Advances four vertices for each quad, in step with the order in which the first loop
        // stored them.
        first += 4;
        ++drawCalls_;
        if (clip)
            glDisable(GL_SCISSOR_TEST);
    }
    glBindVertexArray(0);
}

// Passes the source's record of drawn geometry on to the target, scaled to the target's size, so
// that edges copied by a blit can still be smoothed there.
void GlDevice::carryDrawnRect(const Texture& source, RenderImage& target) {
    const auto* from = dynamic_cast<const RenderImage*>(&source);
    // Reads the device data directly instead of through image(), so a source never used on the
    // device is not created just to find its record empty.
    const auto* gs = from ? dynamic_cast<const GlImage*>(from->deviceData()) : nullptr;
    GlImage& gt = image(target);
    if (!gs) {
        // A plain texture over the whole target: an image, not geometry.
        return;
    }
    if (gs->drawn.empty() || gs->width <= 0 || gs->height <= 0)
        return;
    auto scale = [](int v, int from, int to) {
        // The product is formed in 64 bits, because a coordinate times a size can exceed an int
        // before the division.
        return static_cast<int>(static_cast<long long>(v) * to / from);
    };
    // Division rounds down, so the far edges get one pixel more. Going from width 100 to 50, an x1
    // of 33 becomes 16 and then 17, which keeps the half-covered pixel.
    gt.drawn.add({scale(gs->drawn.x0, gs->width, gt.width),
                  scale(gs->drawn.y0, gs->height, gt.height),
                  scale(gs->drawn.x1, gs->width, gt.width) + 1,
                  scale(gs->drawn.y1, gs->height, gt.height) + 1});
    gt.drawn = gt.drawn.grownWithin(0, gt.width, gt.height);
}

// Smooths the edges in a target's colour in place. A shader cannot reliably read the image it
// draws into, so the region is first copied to a texture of the device, and the smoothing pass
// reads that copy while writing the target.
void GlDevice::smoothEdges(RenderImage& target, const PixelRect* within) {
    GlImage& gi = image(target);
    // A multisampled image has smooth edges already; a depth image has no colour to smooth.
    if (gi.samples > 1 || !gi.color)
        return;
    // Only where geometry was drawn: the rest (a clear colour, the camera picture) has no edges
    // of ours, and on a software rasterizer every pixel of the pass costs. The pass changes
    // pixels next to what was drawn; the copy it reads reaches as far as its farthest tap.
    detail::PixelRect area = gi.drawn.grownWithin(2, gi.width, gi.height);
    // Intersects the drawn area with the caller's rectangle; if they do not overlap, the result is
    // empty and nothing is done.
    if (within) {
        area.x0 = std::max(area.x0, within->x);
        area.y0 = std::max(area.y0, within->y);
        area.x1 = std::min(area.x1, within->x + within->width);
        area.y1 = std::min(area.y1, within->y + within->height);
    }
    if (area.empty())
        return;
    const detail::PixelRect read = area.grownWithin(6, gi.width, gi.height);
    // One copy image serves all targets and is given new storage only when the size differs from
    // the last one smoothed.
    if (!smoothTexture_ || smoothWidth_ != gi.width || smoothHeight_ != gi.height) {
        if (!smoothTexture_) {
            glGenTextures(1, &smoothTexture_);
            glGenFramebuffers(1, &smoothFbo_);
        }
        glBindTexture(GL_TEXTURE_2D, smoothTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, gi.width, gi.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Taps beyond the border repeat the edge pixel. Wrapping would bring in colours from the
        // opposite side.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindFramebuffer(GL_FRAMEBUFFER, smoothFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, smoothTexture_,
                               0);
        smoothWidth_ = gi.width;
        smoothHeight_ = gi.height;
    }
    glDisable(GL_SCISSOR_TEST);
    // The target has no samples at this point, so its plain framebuffer holds the current colour
    // and needs no resolve.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gi.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, smoothFbo_);
    glBlitFramebuffer(read.x0, read.y0, read.x1, read.y1, read.x0, read.y0, read.x1, read.y1,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The record may still name this target although the copy's framebuffer is bound. Without the
    // reset, bindTarget() would return early and the pass would draw into the copy it reads.
    bound_ = nullptr;
    bindTarget(target);
    glUseProgram(smoothProgram_->program);
    applyPassState(ShaderPass{}, true);
    glEnable(GL_SCISSOR_TEST);
    // The quad covers the whole target; the scissor keeps the shader from running outside the
    // area.
    glScissor(area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0);
    glUniform2f(glGetUniformLocation(smoothProgram_->program, "_Texel"),
                1.0f / static_cast<float>(gi.width), 1.0f / static_cast<float>(gi.height));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, smoothTexture_);
    fullscreenQuad();
    glDisable(GL_SCISSOR_TEST);
}

// Draws over the whole viewport. The caller has already set the program, textures, pass state,
// target and scissor.
void GlDevice::fullscreenQuad() {
    glBindVertexArray(quadVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    ++drawCalls_;
}

// Reads an image back as RGBA rows from the top. It waits for the drawing it depends on. An image
// without colour gives zeros of the full size.
void GlDevice::readPixels(RenderImage& img, std::vector<std::uint8_t>& pixels) {
    GlImage& gi = image(img);
    resolve(gi);
    pixels.resize(static_cast<std::size_t>(gi.width) * gi.height * 4);
    if (!gi.color) {
        std::fill(pixels.begin(), pixels.end(), std::uint8_t{0});
        return;
    }
    // Only the read binding changes, so bound_, which stands for the draw target, remains right.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gi.fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, gi.width, gi.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The device's rows start at the bottom; ours at the top.
    std::size_t row = static_cast<std::size_t>(gi.width) * 4;
    std::vector<std::uint8_t> line(row);
    // Swaps rows from the outside in. With five rows, 0 and 4 change places, then 1 and 3, and the
    // middle row stays.
    for (int y = 0; y < gi.height / 2; ++y) {
        auto* a = pixels.data() + static_cast<std::size_t>(y) * row;
        auto* b = pixels.data() + static_cast<std::size_t>(gi.height - 1 - y) * row;
        std::memcpy(line.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, line.data(), row);
    }
}

// Stretches the image over the given size of the window's back buffer. It becomes visible with the
// next buffer swap, which is not done here.
void GlDevice::present(RenderImage& img, int width, int height) {
    GlImage& gi = image(img);
    resolve(gi);
    bound_ = nullptr;
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gi.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, gi.width, gi.height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    // The window's framebuffer stays bound, and bound_ is null, so the next target is bound
    // afresh.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Reads the window's picture as RGBA rows from the top, or returns an empty vector when headless
// or given no size.
std::vector<std::uint8_t> GlDevice::readWindowPixels(int width, int height) {
    GlContext* context = GlContext::current();
    if (!context || !context->windowed() || width <= 0 || height <= 0)
        return {};
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The back buffer's contents are undefined after a swap, so the call belongs between present()
    // and swapAndPoll().
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    bound_ = nullptr;
    std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> line(row);
    for (int y = 0; y < height / 2; ++y) {
        auto* a = pixels.data() + static_cast<std::size_t>(y) * row;
        auto* b = pixels.data() + static_cast<std::size_t>(height - 1 - y) * row;
        std::memcpy(line.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, line.data(), row);
    }
    // A window is shown opaque whatever its buffer's alpha holds.
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    return pixels;
}

void GlDevice::finish() {
    glFinish();
}

void GlDevice::dropDeadTextures() {
    std::erase_if(textures_, [](const auto& entry) {
        const TextureEntry& e = entry.second;
        // Entries without an owner stay here, since nothing tells whether their texture still
        // lives; collectGarbage() removes them.
        if (!e.owned || !e.owner.expired())
            return false;
        glDeleteTextures(1, &e.id);
        return true;
    });
}

// Removes entries whose owner has died and also those stored without an owner. A texture of the
// latter kind is simply uploaded again at its next use, which works because it still has its
// pixels.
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
