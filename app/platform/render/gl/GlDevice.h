#pragma once
// The OpenGL render device: executes frame plans (clears, mesh draws through the passes of their
// shaders, image copies through materials, depth copies, lines, the UI quads) and keeps the
// device copies of images, meshes, textures and shader programs. It knows nothing of the world:
// what to draw is decided by the FramePlanner. One per process, made with the process's
// GlContext and installed as RenderDevice::current().

#include "platform/math/Types.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/gl/GlContext.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace refit {

class Material;
class Mesh;
class RenderImage;
class Shader;
class Texture;
struct PixelRect;
struct RenderPass;
struct UiQuad;
struct ShaderGlobals;
struct ViewParams;

namespace detail {
struct GlImage;
struct GlMesh;
struct GlProgram;
} // namespace detail

class GlDevice : public RenderDevice {
public:
    // The device, made (with a headless context unless one exists) and installed on first use.
    static GlDevice& instance(const GlContext::Options& options = {});
    ~GlDevice() override;

    void allocate(RenderImage& image) override;
    void execute(const FramePlan& plan) override;
    using RenderDevice::readPixels;
    void readPixels(RenderImage& image, std::vector<std::uint8_t>& pixels) override;

    // Copies the image to the window's back buffer, scaled to width × height.
    void present(RenderImage& image, int width, int height);
    // The window's back buffer as present() left it, RGBA rows from the top, opaque (what the
    // window shows); empty headless. Read it before the buffers are swapped.
    std::vector<std::uint8_t> readWindowPixels(int width, int height);
    // Frees the device copies of meshes and textures that no longer exist.
    void collectGarbage();

    // Waits until the device has done all the work asked of it (benchmarks time whole frames).
    void finish();
    // Closes a frame: at most MaxFramesInFlight submitted frames stay unfinished, so that a
    // loop that never presents (headless) cannot queue work, and memory, without bound.
    void endFrame();
    static constexpr std::size_t MaxFramesInFlight = 2;
    // Within a frame, drawing goes to the device in pieces of about this many triangles, and
    // at most MaxPiecesInFlight pieces wait for it: a software rasterizer holds every queued
    // triangle with its set-up data (some 350 bytes each) until it has drawn it, so a frame of
    // the whole specimen drawn twice would otherwise hold some 60 MB at once. Smaller pieces
    // gain little more (the explode scene's heap peak: 117 MB unsplit, 73 at 24k, 65 at 12k,
    // 65 at 6k).
    static constexpr std::size_t TrianglesPerPiece = 12'000;
    static constexpr std::size_t MaxPiecesInFlight = 2;
    // Draw calls since the last resetStats (benchmarks read it).
    std::uint64_t drawCalls() const { return drawCalls_; }
    // Textures the device holds storage for.
    std::size_t textureCount() const { return textures_.size(); }
    // Meshes the device holds buffers for.
    std::size_t meshCount() const { return meshes_.size(); }
    void resetStats() { drawCalls_ = 0; }
    // For benchmarks: while set, every pass is waited for to its end and reported with the
    // seconds it took, on the clock and in processor time of the whole process (all rasterizer
    // threads; steadier than the clock on a busy machine), so that a frame's cost can be told
    // apart pass by pass. Slows frames down.
    using PassObserver =
        std::function<void(const RenderPass& pass, double wallSeconds, double cpuSeconds)>;
    void observePasses(PassObserver observer) { passObserver_ = std::move(observer); }

private:
    GlDevice();
    detail::GlImage& image(RenderImage& image);
    void bindTarget(RenderImage& target);
    void resolve(detail::GlImage& image);
    unsigned textureOf(const Texture& texture, const std::shared_ptr<Texture>& owner);
    // Frees the storage of textures that no longer exist before a new one is uploaded: a scene
    // that replaces its pictures would otherwise hold both sets until the frame's end.
    void dropDeadTextures();
    detail::GlMesh* meshOf(const std::shared_ptr<Mesh>& mesh);
    detail::GlProgram* programOf(const Shader& shader, int pass);
    void executePass(const FramePlan& plan, const RenderPass& pass);
    void applyUniforms(const detail::GlProgram& program, const Material* material,
                       const Shader* shader, const Mat4& model, const ViewParams& view,
                       const ShaderGlobals* globals, const Texture* mainTexture);
    // A plain copy between images of one size and layout as a framebuffer copy; false when
    // the images do not allow one (the copy then goes through the copy program).
    bool copyImage(const Texture& source, RenderImage& target,
                   const std::function<void()>& scissor);
    void drawUi(RenderImage& screen, const std::vector<UiQuad>& quads);
    // Only inside within when it is given.
    void smoothEdges(RenderImage& target, const PixelRect* within);
    // A copy of source into target brings the geometry source holds along.
    void carryDrawnRect(const Texture& source, RenderImage& target);
    void fullscreenQuad();
    // Counts triangles just submitted; once a piece is full, sends it to the device and waits
    // for the oldest piece beyond MaxPiecesInFlight.
    void submitted(std::size_t triangles);

    struct TextureEntry {
        std::weak_ptr<Texture> owner;
        bool owned = false;
        std::uint64_t version = 0;
        unsigned id = 0;
        int width = 0, height = 0;
        bool streaming = false; // re-uploaded in place, without mipmaps
    };
    struct MeshEntry {
        std::weak_ptr<Mesh> owner;
        std::unique_ptr<detail::GlMesh> gpu;
    };
    std::unordered_map<const Texture*, TextureEntry> textures_;
    std::unordered_map<const Mesh*, MeshEntry> meshes_;
    // By the shader's version, unique in the process: a new shader at a dead one's address never
    // finds the dead one's programs.
    std::map<std::pair<std::uint64_t, int>, std::unique_ptr<detail::GlProgram>> programs_;
    std::unique_ptr<detail::GlProgram> copyProgram_, lineProgram_, uiProgram_, smoothProgram_;
    // The copy of the picture that edge smoothing reads (a pass cannot read its own target).
    unsigned smoothFbo_ = 0, smoothTexture_ = 0;
    int smoothWidth_ = 0, smoothHeight_ = 0;
    unsigned quadVao_ = 0, quadVbo_ = 0, dynVao_ = 0, dynVbo_ = 0, whiteTexture_ = 0;
    // The UI's vertices: one streaming buffer, grown when needed and filled once per list.
    unsigned uiVao_ = 0, uiVbo_ = 0;
    std::size_t uiCapacity_ = 0; // bytes
    std::vector<float> uiVertices_;
    std::deque<void*> framesInFlight_; // GLsync objects
    std::deque<void*> piecesInFlight_; // GLsync objects
    std::size_t pieceTriangles_ = 0;
    std::uint64_t drawCalls_ = 0;
    PassObserver passObserver_;
    // The image whose framebuffer is bound for drawing; nullptr when unknown.
    RenderImage* bound_ = nullptr;
};

} // namespace refit
