#pragma once
// A frame plan: what a backend draws, as plain data. The FramePlanner fills it from the world
// (cameras in depth order, their passes, the visible renderers sorted by queue and distance,
// command lists at their events, lines, the UI quads); a RenderDevice executes it pass by pass
// and never looks at the world. Everything a plan points to is kept alive by its planner until
// the plan has been executed.
//
//     FramePlan plan = FramePlanner::of(world).plan();   // the frame, without drawing it
//     for (const RenderPass& pass : plan.passes)         // in execution order
//         for (const PlanOp& op : pass.ops) ...

#include "platform/math/Types.h"
#include "platform/render/PixelRect.h"
#include "platform/render/ShaderGlobals.h"
#include "platform/render/UiDrawList.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace refit {

class Material;
class Mesh;
class RenderImage;
class Shader;
class Texture;

// What the standard uniforms of a draw come from: one per camera rendering (and per target
// aspect a command list draws into).
struct ViewParams {
    Mat4 view{1};
    Mat4 projection{1};
    Vec3 cameraPos{0};
    Vec3 lightDir{0, 1, 0};
    Vec3 lightColor{1};
    Vec3 ambient{0.25f};
    Vec4 screen{1, 1, 2, 2}; // width, height, 1 + 1 / width, 1 + 1 / height
};

namespace plan {

struct Clear {
    bool depth = true;
    bool color = true;
    Rgba value{0, 0, 0, 1};
};

// One material slot's index range of a mesh through one pass of a shader (-1: every pass).
struct Draw {
    std::shared_ptr<Mesh> mesh;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    const Shader* shader = nullptr;
    int pass = -1;
    const Material* material = nullptr;
    Mat4 model{1};
    int view = 0;    // index into FramePlan::views
    int globals = 0; // index into FramePlan::globals
    // Drawn in the transparent queue: passes that do not blend blend by alpha without writing
    // depth, so that an opaque shader with a transparent queue shows what is behind it.
    bool transparentQueue = false;
    // What the draw is (the renderer's object), for tests and diagnostics.
    std::string label;
};

// The source image over the whole target through passes [firstPass, endPass) of the material's
// shader, the source bound as "_MainTex"; without a shader, a plain scaled copy.
struct Blit {
    Texture* source = nullptr;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int firstPass = 0;
    int endPass = 0;
    int globals = 0;
};

// The depth buffer of the pass's target into a depth image.
struct CopyDepth {
    RenderImage* to = nullptr;
};

// A polyline as a triangle strip: vertices [firstVertex, firstVertex + vertexCount) of
// FramePlan::lineVertices (8 floats each: position, normal, uv), alpha-blended.
struct Lines {
    std::size_t firstVertex = 0;
    std::size_t vertexCount = 0;
    Rgba color{1, 1, 1, 1};
    int view = 0;
    std::string label;
};

// A texture over the whole target (or over area of it), its top row at the top, writing no
// depth: a camera's background.
struct Background {
    std::shared_ptr<Texture> texture;
    std::optional<PixelRect> area; // none: the whole target
};

// The UI draw list over the target, in screen pixels from the top left.
struct UiQuads {
    const std::vector<UiQuad>* quads = nullptr;
};

// The target's stair-stepped edges smoothed, over the whole image or inside area (a post pass
// that finds edges by their contrast and blends along them), before the UI goes over it.
struct SmoothEdges {
    std::optional<PixelRect> area; // none: the whole image
};

} // namespace plan

using PlanOp = std::variant<plan::Clear, plan::Draw, plan::Blit, plan::CopyDepth, plan::Lines,
                            plan::Background, plan::UiQuads, plan::SmoothEdges>;

// A run of operations into one target, over its whole area or its scissor rectangle.
struct RenderPass {
    RenderImage* target = nullptr;
    int width = 0;
    int height = 0;
    // Where the pass may draw (clipped to the target); none: everywhere. Image passes of the
    // highlights draw only round the highlighted objects.
    std::optional<PixelRect> scissor;
    // What the pass is, for tests and diagnostics: "Main Camera opaque",
    // "Main Camera list Glow", "blit", "ui".
    std::string label;
    std::vector<PlanOp> ops;
};

// The image steps of a camera this frame (see ImageStepUse): components on the camera's object
// whose onImageRendered hook turns the camera's picture into the image of its target, in
// component order, through temporaries between them. The world runs them, between the passes
// before them and those after them. When none of them changes the picture, there is no work copy:
// the camera draws straight into its target (source is the destination) and the steps that read
// it run after the draw.
struct ImageStepChain {
    std::vector<std::string> steps;     // through onImageRendered: the components' type names
    std::vector<std::string> afterDraw; // through onImageDrawn, on the destination
    std::vector<std::string> passed;    // left the picture as it is this frame: skipped
    RenderImage* source = nullptr;
    RenderImage* destination = nullptr;
    std::size_t beforePass = 0; // index of the first pass that follows the steps
};

// What one camera rendering contributed: its passes are [firstPass, endPass) of the plan.
struct CameraPlan {
    std::string name; // the camera's object
    float depth = 0;
    RenderImage* target = nullptr;  // the screen image when the camera draws the screen
    RenderImage* picture = nullptr; // where the geometry goes (a work image before steps)
    std::size_t firstPass = 0;
    std::size_t endPass = 0;
    ImageStepChain imageSteps; // no steps: none
    // The step that said nothing reads the camera's picture this frame: the camera drew nothing.
    std::string unusedBy;
};

struct FramePlan {
    std::vector<RenderPass> passes;
    std::vector<ViewParams> views;
    std::vector<ShaderGlobals> globals;
    std::vector<float> lineVertices;
    std::vector<CameraPlan> cameras;

    void clear();
    bool empty() const { return passes.empty(); }
};

} // namespace refit
