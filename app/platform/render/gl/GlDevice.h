#pragma once
// The OpenGL render device: draws the cameras of a world in depth order (geometry by render
// queue, line renderers, command lists at their events, the chain of image steps), image
// copies through materials, and the UI draw list over the screen image. One per process, made
// with the process's GlContext and installed as RenderDevice::current().

#include "platform/render/RenderDevice.h"
#include "platform/render/gl/GlContext.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace refit {

class Graphics;
class Mesh;
class Renderer;
class CommandList;
class RenderImage;
enum class CameraEvent;

namespace detail {
struct GlImage;
struct GlMesh;
struct GlProgram;
struct FrameParams;
struct ListRun;
} // namespace detail

class GlDevice : public RenderDevice {
public:
    // The device, made (with a headless context unless one exists) and installed on first use.
    static GlDevice& instance(const GlContext::Options& options = {});
    ~GlDevice() override;

    void allocate(RenderImage& image) override;
    void renderCamera(Camera& camera, const Shader* replacement,
                      const std::string& replacementTag) override;
    void blit(World& world, Texture& source, RenderImage* destination, const Material* material,
              int pass) override;
    void clear(World& world, RenderImage* target, bool depth, bool color,
               const Rgba& value) override;

    // A whole frame of the world: every enabled camera on an active object in depth order, then
    // the UI draw list over the screen image.
    void renderWorld(World& world);
    void drawUi(World& world);
    // The pixels of an image, RGBA, rows from the top.
    std::vector<std::uint8_t> readPixels(RenderImage& image);
    // Copies the image to the window's back buffer, scaled to width × height.
    void present(RenderImage& image, int width, int height);
    // Frees the device copies of meshes and textures that no longer exist.
    void collectGarbage();

    // Waits until the device has done all the work asked of it (benchmarks time whole frames).
    void finish();
    // Draw calls since the last resetStats (benchmarks read it).
    std::uint64_t drawCalls() const { return drawCalls_; }
    void resetStats() { drawCalls_ = 0; }

private:
    GlDevice();
    detail::GlImage& image(RenderImage& image);
    void bindTarget(RenderImage& target);
    unsigned textureOf(const Texture& texture, const std::shared_ptr<Texture>& owner);
    detail::GlMesh* meshOf(const std::shared_ptr<Mesh>& mesh);
    detail::GlProgram* programOf(const Shader& shader, int pass);
    const Shader* findShader(World& world, const std::string& name);
    void drawLines(World& world, Camera& camera, const detail::FrameParams& frame);
    void drawRenderer(World& world, Renderer& renderer, std::size_t slot, const Material& material,
                      const Shader& shader, int pass, const detail::FrameParams& frame);
    void drawMeshPasses(World& world, detail::GlMesh& mesh, std::uint32_t first,
                        std::uint32_t count, const Shader& shader, int pass,
                        const Material* material, const Mat4& model,
                        const detail::FrameParams& frame);
    void applyUniforms(World& world, const detail::GlProgram& program, const Material* material,
                       const Shader* shader, const Mat4& model, const detail::FrameParams& frame,
                       const Texture* mainTexture, const std::shared_ptr<Texture>& mainOwner);
    void runLists(World& world, Camera& camera, CameraEvent event, detail::ListRun& run,
                  const detail::FrameParams& frame);
    void runImageSteps(World& world, Camera& camera, RenderImage& picture, RenderImage& target);
    void fullscreenQuad();

    struct TextureEntry {
        std::weak_ptr<Texture> owner;
        bool owned = false;
        std::uint64_t version = 0;
        unsigned id = 0;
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
    std::unordered_map<std::type_index, bool> hasImageStep_;
    std::vector<std::string> reported_;
    std::unique_ptr<detail::GlProgram> copyProgram_, lineProgram_, uiProgram_;
    unsigned quadVao_ = 0, quadVbo_ = 0, dynVao_ = 0, dynVbo_ = 0, whiteTexture_ = 0;
    std::uint64_t drawCalls_ = 0;
    int depth_ = 0; // nesting of camera renderings
    // Drawing the transparent queue: passes that do not blend blend by alpha, without writing
    // depth, so that an opaque shader with a transparent queue shows what is behind it.
    bool transparentQueue_ = false;
};

} // namespace refit
