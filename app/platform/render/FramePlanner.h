#pragma once
// The rendering policy of a world, independent of any backend: which cameras draw, in which
// order, into which images, what each of them sees (culling mask, layers, replacement shaders),
// how the queues are sorted, where command lists run, and how image steps chain. It turns the
// world into FramePlans and hands them to a RenderDevice, which only executes them.
//
// Image steps are the components' own code (onImageRendered), so the planner runs them: a
// camera's passes up to its chain are executed first, then the chain runs in the world (its
// copies go through blit() like any other), then the camera's remaining passes follow. Each
// step is asked first how it takes part this frame (Component::imageStepUse): the camera draws
// into a work copy only when a step changes its picture, otherwise straight into its target,
// and a step may say that nothing reads the picture at all, so that the camera is not drawn.
//
//     FramePlanner& planner = FramePlanner::of(world);
//     FramePlan plan = planner.plan();       // the frame as data, drawing nothing
//     planner.renderFrame(device);           // the frame, drawn by device

#include "platform/math/Types.h"
#include "platform/render/FramePlan.h"
#include "platform/scene/World.h"

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace refit {

class Camera;
enum class CameraEvent;
class Component;
class Material;
class RenderDevice;
class RenderImage;
class Shader;
class Texture;

class FramePlanner : public WorldSystem {
public:
    explicit FramePlanner(World& world);
    ~FramePlanner() override;
    static FramePlanner& of(World& world) { return world.system<FramePlanner>(); }

    // The cameras that draw a frame: enabled, on active objects, in increasing depth (ties in
    // scene order).
    std::vector<Camera*> frameCameras() const;

    // The whole frame as it would be drawn, drawing nothing: image-step chains are recorded,
    // not run, and a component type that is not registered counts as a step until its first run
    // shows it has no hook.
    // What command lists do to the world happens as in drawing (their globals are set, their
    // temporaries taken and pooled again).
    FramePlan plan();
    // One camera as renderCamera would draw it, drawing nothing.
    FramePlan planCamera(Camera& camera, const Shader* replacement = nullptr,
                         const std::string& replacementTag = {});

    // Draws the frame with device: every camera of frameCameras (a black screen when none
    // draws the screen), then the UI draw list over the screen image. A camera whose rendering
    // fails is logged and the others go on.
    void renderFrame(RenderDevice& device);
    // Draws one camera now; replacement, when given, overrides the camera's own replacement
    // shader for this rendering.
    void renderCamera(Camera& camera, const Shader* replacement, const std::string& replacementTag,
                      RenderDevice& device);
    // Draws source into destination (nullptr: the screen) through the material's pass (-1:
    // all passes), the source bound as "_MainTex"; without a material, a plain scaled copy.
    // With a scissor, only that rectangle of the destination is drawn.
    void blit(Texture& source, RenderImage* destination, const Material* material, int pass,
              RenderDevice& device, const std::optional<PixelRect>& scissor = std::nullopt);
    // Clears target (nullptr: the screen).
    void clear(RenderImage* target, bool depth, bool color, const Rgba& value,
               RenderDevice& device);

private:
    struct Session;
    struct ListRun;
    struct StepUses;
    void flush(Session& s);
    int globalsIndex(Session& s);
    RenderPass& passFor(Session& s, RenderImage& target, std::string label,
                        const std::optional<PixelRect>& scissor = std::nullopt);
    void planFrame(Session& s);
    void planCameraInto(Session& s, Camera& camera, const Shader* replacement,
                        const std::string& replacementTag);
    void planBlit(Session& s, Texture& source, RenderImage& target, const Material* material,
                  int pass, const std::string& label,
                  const std::optional<PixelRect>& scissor = std::nullopt);
    void planClear(Session& s, RenderImage& target, bool depth, bool color, const Rgba& value,
                   const std::string& label);
    void planLists(Session& s, Camera& camera, CameraEvent event, ListRun& run,
                   const ViewParams& view, int viewIndex);
    void planLines(Session& s, Camera& camera, RenderPass& pass, const ViewParams& view,
                   int viewIndex);
    std::vector<Component*> imageSteps(Camera& camera);
    StepUses stepUses(Camera& camera);
    void runImageSteps(const std::vector<Component*>& chain, RenderImage& picture,
                       RenderImage& target, RenderDevice& device);
    const Shader* findShader(const std::string& name);
    void reportOnce(const std::string& key, const std::string& message);
    FramePlan& scratch();

    World& world_;
    // Whether a component type has an image step hook: from its registered type, else learnt
    // from its first run.
    std::unordered_map<std::type_index, bool> hasImageStep_;
    std::unordered_set<std::string> reported_;
    // One plan per nesting level (a camera rendered from inside another's image steps), reused
    // from frame to frame.
    std::vector<std::unique_ptr<FramePlan>> scratch_;
    std::size_t depth_ = 0;
};

} // namespace refit
