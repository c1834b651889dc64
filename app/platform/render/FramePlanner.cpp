/*
 * Turns the world's cameras, meshes, lines, command lists and UI into a FramePlan, and either
 * returns that plan or executes it on a RenderDevice. Both ways run the same planning functions,
 * which share a Session; whether it has a device decides between recording and drawing. Operations
 * are appended to passes in call order, so the order of calls is the drawing order. Image steps
 * need finished pixels, so with a device the plan is flushed before they run, and the view and
 * globals indices handed out until then must be made again.
 */
#include "platform/render/FramePlanner.h"

#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/CommandList.h"
#include "platform/render/Graphics.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Shader.h"
#include "platform/render/ShaderLibrary.h"
#include "platform/scene/Component.h"
#include "platform/scene/Reflection.h"

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace refit {

namespace {
// Queues from this one on are transparent: drawn back to front after the opaque ones.
constexpr int TransparentQueue = 2500;

// Fills ViewParams::screen: 200 by 100 gives (200, 100, 1.005, 1.01). Both sizes must be above
// zero, as each is divided by.
Vec4 screenParams(int width, int height) {
    return {static_cast<float>(width), static_cast<float>(height), 1 + 1.0f / width,
            1 + 1.0f / height};
}
} // namespace

// The plan being filled and the device it goes to (none: planning only). The indices of the
// current view and global-property copy go stale when the plan is flushed or a global changes.
struct FramePlanner::Session {
    // Held by reference, so the plan must outlive the session and must not move while it is being
    // filled.
    FramePlan& plan;
    RenderDevice* device = nullptr;
    // Index of the copy that matches the current global properties. -1 means there is none, and
    // globalsIndex() takes a new one; the planning code sets it back to -1 after each global it
    // changes.
    int globals = -1;
    // Lets the holder of a view index notice that plan.views has been emptied since:
    // planCameraInto() stores this number beside its index and compares the two.
    std::uint64_t generation = 0; // counts flushes
};

namespace {
// Counts a nesting level of renderings for as long as it lives.
struct DepthGuard {
    // The planner's own counter, by reference. The destructor lowers it also when a rendering
    // throws, so later renderings start at the right scratch plan.
    std::size_t& depth;
    explicit DepthGuard(std::size_t& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};
} // namespace

// What a camera's image steps answered this frame (see ImageStepUse).
struct FramePlanner::StepUses {
    // Through a work copy: every step not skipped, once one of them changes the picture.
    std::vector<Component*> chain;
    // Straight into the target, then these: when none of them changes the picture.
    std::vector<Component*> afterDraw;
    // Not run this frame; kept so that a recorded plan can name them.
    std::vector<Component*> passed;
    // The first step that said the camera is not needed. When set, planCameraInto() stops before
    // it clears or draws.
    Component* unusedBy = nullptr;
    bool any() const { return !chain.empty() || !afterDraw.empty() || !passed.empty(); }
};

// What the command lists of one camera rendering share. One run serves all events, so an image
// taken in an early event can be read or released by a list in a later one. cameraImage is the
// picture the geometry goes into until the image steps are done, and the camera's target after
// that. current is where clears and draws go.
struct FramePlanner::ListRun {
    RenderImage* cameraImage = nullptr;
    RenderImage* current = nullptr;
    std::map<int, std::shared_ptr<RenderImage>> temporaries;
};

// Marks the camera type as having no image step, so that imageSteps() does not take the camera
// itself for one.
FramePlanner::FramePlanner(World& world) : world_(world) {
    hasImageStep_[typeid(Camera)] = false;
}

FramePlanner::~FramePlanner() = default;

// Gives each nesting level its own emptied plan, so that a blit made from inside an image step
// does not wipe the plan of the rendering around it. Call it before the DepthGuard raises depth_:
// the outermost rendering then uses plan 0 and one nested in it plan 1. The plans are held by
// pointer, so adding a level does not move one that is in use.
FramePlan& FramePlanner::scratch() {
    if (scratch_.size() <= depth_)
        scratch_.push_back(std::make_unique<FramePlan>());
    FramePlan& plan = *scratch_[depth_];
    plan.clear();
    return plan;
}

// Without a device this does nothing and the recorded passes pile up. With one, the plan is
// executed and emptied, which makes the indices into it stale; hence the reset of globals and the
// new generation. A plan without passes is not executed but still emptied, as it may already hold
// views or globals.
void FramePlanner::flush(Session& s) {
    if (s.device && !s.plan.empty())
        s.device->execute(s.plan);
    if (s.device) {
        s.plan.clear();
        s.globals = -1;
        ++s.generation;
    }
}

// Draws share one copy of the global properties until one of them changes. Two draws, a
// SetGlobalFloat and a third draw give indices 0, 0 and 1, so the first two keep the values they
// were planned with.
int FramePlanner::globalsIndex(Session& s) {
    if (s.globals < 0) {
        s.plan.globals.push_back(Graphics::of(world_).globals());
        s.globals = static_cast<int>(s.plan.globals.size()) - 1;
    }
    return s.globals;
}

// Goes on with the last pass if target, label and scissor all match, else starts a new one. Older
// passes are not looked at: drawing into A, then B, then A gives three passes, which keeps the
// order. A call that adds no operation still opens a pass. The reference holds only until another
// pass is added.
RenderPass& FramePlanner::passFor(Session& s, RenderImage& target, std::string label,
                                  const std::optional<PixelRect>& scissor) {
    auto& passes = s.plan.passes;
    if (passes.empty() || passes.back().target != &target || passes.back().label != label ||
        passes.back().scissor != scissor) {
        RenderPass& p = passes.emplace_back();
        p.target = &target;
        p.width = target.width();
        p.height = target.height();
        p.label = std::move(label);
        p.scissor = scissor;
    }
    return passes.back();
}

// The key, not the message, decides what counts as the same report, so a fault that returns every
// frame is logged once.
void FramePlanner::reportOnce(const std::string& key, const std::string& message) {
    if (reported_.insert(key).second)
        logError(message);
}

// Null means an unknown name. Mesh draws are then skipped, while planBlit() falls back to a plain
// copy.
const Shader* FramePlanner::findShader(const std::string& name) {
    auto shader = ShaderLibrary::of(world_).find(name);
    if (!shader)
        reportOnce("shader:" + name, fmt::format("FramePlanner: no shader named \"{}\"", name));
    return shader.get();
}

// Lower depth comes first, so a later camera draws over an earlier one in the same target. The
// stable sort keeps cameras of equal depth in the order the world lists them.
std::vector<Camera*> FramePlanner::frameCameras() const {
    std::vector<Camera*> cameras;
    for (Camera* c : world_.findComponents<Camera>())
        if (c->isActiveAndEnabled())
            cameras.push_back(c);
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return cameras;
}

// With no device in the session, image steps are asked and recorded but not run. Planning is not
// free of effects, though: command lists still set their global properties in Graphics on the way.
FramePlan FramePlanner::plan() {
    FramePlan out;
    Session s{out};
    planFrame(s);
    return out;
}

// A null replacement leaves the choice to the camera's own replacement shader and tag.
FramePlan FramePlanner::planCamera(Camera& camera, const Shader* replacement,
                                   const std::string& replacementTag) {
    FramePlan out;
    Session s{out};
    planCameraInto(s, camera, replacement, replacementTag);
    return out;
}

// The flush at the end executes what was planned since the last flush inside planFrame(); if no
// image step had to run, that is the whole frame.
void FramePlanner::renderFrame(RenderDevice& device) {
    Session s{scratch(), &device};
    DepthGuard nested(depth_);
    planFrame(s);
    flush(s);
}

void FramePlanner::renderCamera(Camera& camera, const Shader* replacement,
                                const std::string& replacementTag, RenderDevice& device) {
    Session s{scratch(), &device};
    DepthGuard nested(depth_);
    planCameraInto(s, camera, replacement, replacementTag);
    flush(s);
}

// Planned and executed before it returns, which runImageSteps() needs, as the next step reads the
// result at once. A null destination means the screen image.
void FramePlanner::blit(Texture& source, RenderImage* destination, const Material* material,
                        int pass, RenderDevice& device, const std::optional<PixelRect>& scissor) {
    Session s{scratch(), &device};
    DepthGuard nested(depth_);
    planBlit(s, source, destination ? *destination : Graphics::of(world_).screenImage(), material,
             pass, "blit", scissor);
    flush(s);
}

void FramePlanner::clear(RenderImage* target, bool depth, bool color, const Rgba& value,
                         RenderDevice& device) {
    Session s{scratch(), &device};
    DepthGuard nested(depth_);
    planClear(s, target ? *target : Graphics::of(world_).screenImage(), depth, color, value,
              "clear");
    flush(s);
}

void FramePlanner::planFrame(Session& s) {
    Graphics& g = Graphics::of(world_);
    std::vector<Camera*> cameras = frameCameras();
    bool screenDrawn = std::any_of(cameras.begin(), cameras.end(),
                                   [](const Camera* c) { return !c->targetTexture; });
    // With no camera on the screen, nothing else here would clear it, and the UI would go over the
    // old picture.
    if (!screenDrawn)
        planClear(s, g.screenImage(), true, true, {0, 0, 0, 1}, "screen clear");
    for (Camera* c : cameras) {
        // An exception ends only this camera; the next ones are still planned. The Ref is tested
        // before the name is read, so a camera that went away during its own rendering is logged
        // as "?".
        Ref<Camera> ref(c);
        try {
            planCameraInto(s, *c, nullptr, {});
        } catch (const std::exception& e) {
            logError("FramePlanner: rendering the camera of {} failed: {}",
                     ref ? ref->sceneObject().name() : std::string("?"), e.what());
        }
    }
    // After every camera and its image steps, before the UI: text and panels keep crisp edges.
    // A main view framed into part of the screen is smoothed there only, so that its border
    // with the backdrop stays sharp.
    if (screenDrawn && g.smoothEdges()) {
        plan::SmoothEdges smooth;
        RenderImage& screen = g.screenImage();
        if (Camera* main = Camera::main(world_); main && !main->targetTexture) {
            // On a 1920x1080 screen a viewport of {0, 0, 1920, 1080} leaves area empty, which
            // means the whole image; {0, 0, 960, 1080} limits the smoothing to the left half.
            PixelRect v = main->viewportFor(screen.width(), screen.height());
            if (v != PixelRect{0, 0, screen.width(), screen.height()})
                smooth.area = v;
        }
        passFor(s, screen, "smooth edges").ops.push_back(smooth);
    }
    // The plan gets a pointer to this list, not a copy, so the quads must stay in place until the
    // plan has been executed.
    auto& quads = g.uiDrawList().quads;
    if (!quads.empty())
        passFor(s, g.screenImage(), "ui").ops.push_back(plan::UiQuads{&quads});
}

void FramePlanner::planClear(Session& s, RenderImage& target, bool depth, bool color,
                             const Rgba& value, const std::string& label) {
    passFor(s, target, label).ops.push_back(plan::Clear{depth, color, value});
}

// A negative pass runs every pass of the material's shader. Without a material, or with a shader
// that is not found, the operation has no shader and is a plain scaled copy.
void FramePlanner::planBlit(Session& s, Texture& source, RenderImage& target,
                            const Material* material, int pass, const std::string& label,
                            const std::optional<PixelRect>& scissor) {
    Graphics& g = Graphics::of(world_);
    if (&source == &target) {
        // Reading and drawing the same image is undefined: go through a copy.
        auto copy = g.getTemporary({target.width(), target.height(), 0, target.format()});
        // Both blits carry the scissor: only that rectangle of the copy is filled, and only that
        // rectangle is read back, as the two images have the same size. Source and target now
        // differ, so neither call comes back into this branch.
        planBlit(s, source, *copy, nullptr, -1, label, scissor);
        planBlit(s, *copy, target, material, pass, label, scissor);
        g.releaseTemporary(copy);
        return;
    }
    plan::Blit op;
    op.source = &source;
    op.material = material;
    op.shader = material ? findShader(material->shaderName()) : nullptr;
    if (op.shader) {
        // With three passes, -1 gives the range [0, 3) and 1 gives [1, 2). Pass 5 gives [5, 3),
        // which is empty and gets reported.
        op.firstPass = pass < 0 ? 0 : pass;
        op.endPass = pass < 0 ? op.shader->passCount() : std::min(pass + 1, op.shader->passCount());
        if (op.firstPass >= op.endPass)
            reportOnce(fmt::format("pass:{}:{}", op.shader->name(), pass),
                       fmt::format("FramePlanner: the shader \"{}\" has no pass {}",
                                   op.shader->name(), pass));
        op.globals = globalsIndex(s);
    }
    passFor(s, target, label, scissor).ops.push_back(op);
}

// Finds the components that may have an image hook, in component order, which is also the order
// they run in. hasImageStep_ remembers the answer per type, so the type registry is asked only
// about types not settled yet.
std::vector<Component*> FramePlanner::imageSteps(Camera& camera) {
    std::vector<Component*> chain;
    for (auto& c : camera.sceneObject().components()) {
        if (!c->isActiveAndEnabled())
            continue;
        // typeid of a reference gives the type of the actual object, so each derived component
        // class has its own entry.
        const Component& component = *c;
        auto known = hasImageStep_.find(typeid(component));
        if (known == hasImageStep_.end()) {
            // A registered type says whether it has a hook; another one is run to find out.
            const TypeInfo* info = TypeRegistry::instance().find(typeid(component));
            if (info && !info->hasImageStep)
                known = hasImageStep_.emplace(typeid(component), false).first;
        }
        // A type that is still unknown counts as a step. runImageSteps() stores what running it
        // showed, and a type without a hook is left out from then on.
        if (known == hasImageStep_.end() || known->second)
            chain.push_back(c.get());
    }
    return chain;
}

// Sorts the steps by their answers, which decide how the camera is drawn: not at all, straight
// into its target, or through a work image.
FramePlanner::StepUses FramePlanner::stepUses(Camera& camera) {
    StepUses uses;
    std::vector<Component*> kept;
    // One transforming step moves all kept steps into the chain. With the answers AfterDraw and
    // Transform both go through onImageRendered in component order; with AfterDraw alone, that
    // step only gets the finished target.
    bool transforms = false;
    // Every step is asked, in order, even once one has said the camera is unused: the answer
    // is also where a step gets ready for the frame.
    for (Component* step : imageSteps(camera)) {
        ImageStepUse use = ImageStepUse::Transform;
        // A step whose answer fails runs as a transforming one, and reports its failure there.
        if (!guarded(step->typeName() + ".imageStepUse", [&] { use = step->imageStepUse(); }))
            use = ImageStepUse::Transform;
        switch (use) {
        case ImageStepUse::Unused:
            if (!uses.unusedBy)
                uses.unusedBy = step;
            break;
        case ImageStepUse::PassThrough:
            uses.passed.push_back(step);
            break;
        case ImageStepUse::AfterDraw:
            kept.push_back(step);
            break;
        case ImageStepUse::Transform:
            transforms = true;
            kept.push_back(step);
            break;
        }
    }
    (transforms ? uses.chain : uses.afterDraw) = std::move(kept);
    return uses;
}

// Plans one camera from clear to last command list. The order matters: steps are asked first,
// because they decide whether the geometry goes into a work image; opaque geometry comes before
// the depth copy, and that before the transparent queue, which may read it; image steps run before
// the last two list events.
void FramePlanner::planCameraInto(Session& s, Camera& camera, const Shader* replacementOverride,
                                  const std::string& replacementTag) {
    Graphics& g = Graphics::of(world_);
    // No device: image steps are written down in the plan and not run.
    const bool recording = !s.device;
    const Shader* replacement =
        replacementOverride ? replacementOverride : camera.replacementShader().get();
    const std::string& tag = replacementOverride ? replacementTag : camera.replacementTag();
    // Holds the target for the whole rendering, even if a hook puts another image into the camera
    // meanwhile.
    std::shared_ptr<RenderImage> keepTarget = camera.targetTexture;
    RenderImage& target = keepTarget ? *keepTarget : g.screenImage();
    const int width = target.width(), height = target.height();
    const std::string& name = camera.sceneObject().name();

    std::size_t cameraIndex = s.plan.cameras.size();
    if (recording) {
        CameraPlan& cp = s.plan.cameras.emplace_back();
        cp.name = name;
        cp.depth = camera.depth;
        cp.target = &target;
        cp.firstPass = s.plan.passes.size();
    }
    StepUses uses = stepUses(camera);
    if (uses.unusedBy) {
        if (recording) {
            // The pass range stays empty, with firstPass equal to endPass, so readers of the plan
            // see a camera that drew nothing.
            s.plan.cameras[cameraIndex].unusedBy = uses.unusedBy->typeName();
            s.plan.cameras[cameraIndex].endPass = s.plan.passes.size();
        }
        return;
    }
    // Only steps that change the picture need it in a work copy; the others read the target.
    std::shared_ptr<RenderImage> work;
    RenderImage* picture = &target;
    if (!uses.chain.empty()) {
        // The work image needs its own depth buffer, as the geometry is drawn into it. An R8
        // target would keep only one channel of the picture the steps work on, so Default is used
        // in its place.
        work = g.getTemporary({width, height, 24,
                               target.format() == RenderImageFormat::R8 ? RenderImageFormat::Default
                                                                        : target.format(),
                               target.antiAliasing()});
        picture = work.get();
        // These two flags keep the colours already in the target, for example those of a camera
        // drawn earlier. The work image does not have them yet, so they are copied in first.
        if (camera.clearFlags == CameraClearFlags::Depth ||
            camera.clearFlags == CameraClearFlags::Nothing)
            planBlit(s, target, *picture, nullptr, -1, name + " copy in");
    }
    if (recording)
        s.plan.cameras[cameraIndex].picture = picture;

    const Rgba& bg = camera.backgroundColor;
    switch (camera.clearFlags) {
    case CameraClearFlags::Skybox:
    case CameraClearFlags::SolidColor:
        // The background, if there is one, uses the same label and no scissor, so it joins this
        // pass and does not open another.
        planClear(s, *picture, true, true, bg, name + " clear");
        break;
    case CameraClearFlags::Depth:
        planClear(s, *picture, true, false, bg, name + " clear");
        break;
    case CameraClearFlags::Nothing:
        break;
    }
    // The camera's viewport: its picture and geometry go there, the clear covers the rest.
    const PixelRect viewport = camera.viewportFor(width, height);
    const bool wholeImage = viewport == PixelRect{0, 0, width, height};
    if (camera.backgroundTexture && !replacement)
        passFor(s, *picture, name + " clear")
            .ops.push_back(
                plan::Background{camera.backgroundTexture,
                                 wholeImage ? std::nullopt : std::optional<PixelRect>(viewport)});

    ViewParams view;
    view.view = camera.viewMatrix();
    view.projection = camera.projectionFor(width, height);
    view.cameraPos = camera.sceneObject().position();
    // Direction and default colour for a world without an active light. Otherwise the first active
    // light found sets both, and further ones are ignored.
    view.lightDir = glm::normalize(Vec3(0.3f, 0.8f, -0.6f));
    for (Light* l : world_.findComponents<Light>()) {
        if (!l->isActiveAndEnabled())
            continue;
        // Negated because lightDir points towards the light, while forward points the way it
        // shines.
        view.lightDir = -glm::normalize(l->sceneObject().forward());
        view.lightColor = Vec3(l->color.r, l->color.g, l->color.b) * l->intensity;
        break;
    }
    const Rgba& a = g.ambientColor;
    view.ambient = {a.r, a.g, a.b};
    view.screen = screenParams(width, height);
    // Only what can be seen inside the camera's draw area and viewport is drawn, and only there.
    std::optional<PixelRect> area = camera.drawArea ? camera.drawArea(camera) : std::nullopt;
    // The two limits combine to their overlap. If the camera has no draw area and covers the whole
    // image, area stays empty: nothing is culled by area and the passes get no scissor.
    if (!wholeImage)
        area = area ? area->intersect(viewport) : viewport;
    int viewIndex = -1;
    std::uint64_t viewGeneration = 0;
    // Adds the view when it is first needed and again after a flush, which empties plan.views. Ask
    // for the index at each use; one kept across the image steps would point into the emptied
    // list.
    auto cameraView = [&] {
        if (viewIndex < 0 || viewGeneration != s.generation) {
            s.plan.views.push_back(view);
            viewIndex = static_cast<int>(s.plan.views.size()) - 1;
            viewGeneration = s.generation;
        }
        return viewIndex;
    };

    // The visible geometry, sorted: queues in increasing order, opaque ones front to back,
    // transparent ones back to front.
    struct Item {
        MeshRenderer* renderer;
        std::size_t slot;
        const Material* material;
        const Shader* shader;
        int queue;
        float distance;
    };
    std::vector<Item> items;
    const Vec3 eye = view.cameraPos;
    for (MeshRenderer* r : world_.findComponents<MeshRenderer>()) {
        if (!r->enabled() || !camera.drawsLayer(r->sceneObject().layer()))
            continue;
        if (area && !ScreenArea::of(camera, width, height, r->worldBounds()).overlaps(*area))
            continue;
        const auto& materials = r->sharedMaterials();
        // Measured to the centre of the bounds, once per renderer, so all its material slots sort
        // with the same distance.
        float distance = glm::length(r->worldBounds().center - eye);
        for (std::size_t slot = 0; slot < materials.size(); ++slot) {
            const Material* m = materials[slot].get();
            if (!m)
                continue;
            const Shader* own = findShader(m->shaderName());
            if (!own)
                continue;
            const Shader* use = own;
            // With a tag, only renderers whose own shader has that tag with the replacement's
            // value are drawn; with an empty tag, all of them are. The own shader must be found in
            // either case, as it also supplies the default queue.
            if (replacement) {
                if (!tag.empty() && !(own->hasTag(tag) && own->tag(tag) == replacement->tag(tag)))
                    continue;
                use = replacement;
            }
            // A queue of zero or more on the material wins over the shader's; a negative one means
            // not set.
            int queue = m->renderQueue() >= 0 ? m->renderQueue() : own->renderQueue();
            items.push_back({r, slot, m, use, queue, distance});
        }
    }
    // As queue and distance, (3000, 4), (2000, 5), (3000, 9), (2000, 2) becomes (2000, 2), (2000,
    // 5), (3000, 9), (3000, 4). Equal items keep the order in which they were found, so their
    // order does not change from one sort to the next.
    std::stable_sort(items.begin(), items.end(), [](const Item& x, const Item& y) {
        if (x.queue != y.queue)
            return x.queue < y.queue;
        bool transparent = x.queue >= TransparentQueue;
        return transparent ? x.distance > y.distance : x.distance < y.distance;
    });
    // Plans one side of the sorted items. The halves are separate calls so that command lists and
    // the depth copy can go between them. The pass is opened even when no item fits, since
    // planLines() adds to the transparent one.
    auto planRange = [&](bool transparent) -> RenderPass& {
        RenderPass& pass =
            passFor(s, *picture, name + (transparent ? " transparent" : " opaque"), area);
        for (const Item& item : items) {
            if ((item.queue >= TransparentQueue) != transparent)
                continue;
            auto mesh = item.renderer->mesh();
            if (!mesh || mesh->positions.empty() || mesh->indices.empty())
                continue;
            // Slots past the mesh's index ranges draw the last range again (a second material
            // over the same geometry: outlines).
            auto sub = mesh->subMesh(std::min(item.slot, mesh->subMeshCount() - 1));
            auto total = static_cast<std::uint32_t>(mesh->indices.size());
            if (sub.firstIndex >= total)
                continue;
            plan::Draw d;
            d.firstIndex = sub.firstIndex;
            // Cut to what the mesh holds: with 36 indices, a range from 30 of length 12 draws 6.
            d.indexCount = std::min(sub.indexCount, total - sub.firstIndex);
            d.mesh = std::move(mesh);
            d.shader = item.shader;
            d.material = item.material;
            d.model = item.renderer->sceneObject().localToWorld();
            d.view = cameraView();
            d.globals = globalsIndex(s);
            d.transparentQueue = transparent;
            d.label = item.renderer->sceneObject().name();
            pass.ops.push_back(std::move(d));
        }
        return pass;
    };

    ListRun run;
    run.cameraImage = picture;
    // Asks for the view index at each event, so that the lists after the image steps get a valid
    // one.
    auto lists = [&](CameraEvent event) { planLists(s, camera, event, run, view, cameraView()); };

    lists(CameraEvent::BeforeForwardOpaque);
    planRange(false);
    lists(CameraEvent::AfterForwardOpaque);
    std::shared_ptr<RenderImage> depthTexture;
    // Taken only on request and only if the picture has a depth buffer to copy. At this point it
    // holds the opaque geometry and whatever the lists so far have drawn, but nothing from the
    // transparent queue.
    if ((camera.depthTextureMode & static_cast<int>(DepthTextureMode::Depth)) &&
        picture->depthBits() > 0) {
        depthTexture = g.getTemporary({width, height, 0, RenderImageFormat::Depth});
        passFor(s, *picture, name + " depth").ops.push_back(plan::CopyDepth{depthTexture.get()});
        g.setGlobalTexture("_CameraDepthTexture", depthTexture);
        // The texture just published is a global, so later draws need a new copy of the globals to
        // see it.
        s.globals = -1;
    }
    lists(CameraEvent::BeforeForwardAlpha);
    // The reference may be used below because nothing between here and planLines() adds a pass.
    RenderPass& transparentPass = planRange(true);
    if (!replacement)
        planLines(s, camera, transparentPass, view, cameraView());
    lists(CameraEvent::AfterForwardAlpha);
    lists(CameraEvent::BeforeImageEffects);
    // beforePass marks where the steps belong: the passes from that index on come after them.
    if (recording && uses.any()) {
        ImageStepChain& recorded = s.plan.cameras[cameraIndex].imageSteps;
        auto names = [](const std::vector<Component*>& steps, std::vector<std::string>& out) {
            for (Component* c : steps)
                out.push_back(c->typeName());
        };
        names(uses.chain, recorded.steps);
        names(uses.afterDraw, recorded.afterDraw);
        names(uses.passed, recorded.passed);
        recorded.source = picture;
        recorded.destination = &target;
        recorded.beforePass = s.plan.passes.size();
    } else if (!recording && !uses.chain.empty()) {
        // The steps work on real pixels, so everything planned so far must be drawn first.
        flush(s);
        runImageSteps(uses.chain, *picture, target, *s.device);
    } else if (!recording && !uses.afterDraw.empty()) {
        flush(s);
        // A step that fails leaves the picture as far as it got.
        for (Component* step : uses.afterDraw)
            guarded(step->typeName() + ".onImageDrawn", [&] { step->onImageDrawn(target); });
    }
    // The finished picture is now in the target, so lists that name the camera target must read
    // and draw there and no longer in the work image.
    run.cameraImage = &target;
    lists(CameraEvent::AfterImageEffects);
    lists(CameraEvent::AfterEverything);
    if (recording)
        s.plan.cameras[cameraIndex].endPass = s.plan.passes.size();
    // The lists' temporaries live until the camera has finished, image steps included.
    for (auto& [id, img] : run.temporaries)
        g.releaseTemporary(img);
    g.releaseTemporary(work);
    g.releaseTemporary(depthTexture);
}

// Runs the lists of one event by translating each command into plan operations. A command that
// cannot be resolved is left out and the list goes on with the next one: a bare return in the
// visitor ends only that command.
void FramePlanner::planLists(Session& s, Camera& camera, CameraEvent event, ListRun& run,
                             const ViewParams& view, int viewIndex) {
    auto lists = camera.commandLists(event);
    if (lists.empty())
        return;
    Graphics& g = Graphics::of(world_);
    // Finds an image that can be drawn into. A property id means a temporary of this run first and
    // a global texture second; a global texture that is not a RenderImage gives null.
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
    // Reading is less strict than drawing: a global texture of any kind can be a blit source, so
    // it is returned without the cast that resolveTarget() makes.
    auto resolveSource = [&](const RenderTargetId& id) -> Texture* {
        if (id.kind == RenderTargetId::Kind::Property && !run.temporaries.count(id.propertyId))
            return g.globalTexture(id.propertyId).get();
        return resolveTarget(id);
    };
    auto missing = [&](const CommandList& list, const char* what, int id) {
        logError("FramePlanner: command list \"{}\": {} \"{}\" is not an image", list.name(), what,
                 Shader::propertyName(id));
    };
    const std::string& cameraName = camera.sceneObject().name();
    for (auto& list : lists) {
        const std::string label = cameraName + " list " + list->name();
        // Each list starts at the camera's image, whatever target the list before it left behind.
        run.current = run.cameraImage;
        passFor(s, *run.current, label);
        for (const auto& command : list->commands()) {
            std::visit(
                [&](const auto& c) {
                    using C = std::decay_t<decltype(c)>;
                    if constexpr (std::is_same_v<C, CommandList::GetTemporary>) {
                        // Taking an id a second time gives back the image held under it before the
                        // new one takes its place; otherwise the first would drop out of the map
                        // without being returned to the pool.
                        auto& slot = run.temporaries[c.propertyId];
                        g.releaseTemporary(slot);
                        slot = g.getTemporary(c.desc);
                        g.setGlobalTexture(c.propertyId, slot);
                        s.globals = -1;
                    } else if constexpr (std::is_same_v<C, CommandList::ReleaseTemporary>) {
                        auto it = run.temporaries.find(c.propertyId);
                        if (it != run.temporaries.end()) {
                            g.releaseTemporary(it->second);
                            run.temporaries.erase(it);
                        }
                    } else if constexpr (std::is_same_v<C, CommandList::SetRenderTarget>) {
                        if (RenderImage* t = resolveTarget(c.target)) {
                            // Opens the pass at once, so a target that is set but not drawn into
                            // still shows up in the plan.
                            run.current = t;
                            passFor(s, *t, label);
                        } else {
                            missing(*list, "the render target", c.target.propertyId);
                        }
                    } else if constexpr (std::is_same_v<C, CommandList::ClearRenderTarget>) {
                        planClear(s, *run.current, c.depth, c.color, c.value, label);
                    } else if constexpr (std::is_same_v<C, CommandList::DrawRenderer>) {
                        // Only mesh renderers can be drawn here. The cast also gives null if the
                        // Ref is empty.
                        auto* r = dynamic_cast<MeshRenderer*>(c.renderer.get());
                        if (!r || !c.material)
                            return;
                        const Shader* shader = findShader(c.material->shaderName());
                        if (!shader)
                            return;
                        auto mesh = r->mesh();
                        if (!mesh || mesh->positions.empty() || mesh->indices.empty())
                            return;
                        // With two index ranges, -3 becomes 0 and 5 becomes 1, the last one.
                        auto slot = static_cast<std::size_t>(std::max(0, c.subMesh));
                        auto sub = mesh->subMesh(std::min(slot, mesh->subMeshCount() - 1));
                        auto total = static_cast<std::uint32_t>(mesh->indices.size());
                        if (sub.firstIndex >= total)
                            return;
                        // The camera's view with the aspect of the image drawn into.
                        ViewParams v = view;
                        v.projection =
                            camera.projectionFor(run.current->width(), run.current->height());
                        int index = viewIndex;
                        // The projection depends on the shape of the image drawn into. If it
                        // equals the camera's, the shared view is used; otherwise this draw gets a
                        // view of its own.
                        if (v.projection != view.projection) {
                            s.plan.views.push_back(v);
                            index = static_cast<int>(s.plan.views.size()) - 1;
                        }
                        plan::Draw d;
                        d.firstIndex = sub.firstIndex;
                        d.indexCount = std::min(sub.indexCount, total - sub.firstIndex);
                        d.mesh = std::move(mesh);
                        d.shader = shader;
                        d.pass = c.pass;
                        d.material = c.material.get();
                        d.model = r->sceneObject().localToWorld();
                        d.view = index;
                        d.globals = globalsIndex(s);
                        d.label = r->sceneObject().name();
                        passFor(s, *run.current, label).ops.push_back(std::move(d));
                    } else if constexpr (std::is_same_v<C, CommandList::Blit>) {
                        Texture* src = resolveSource(c.source);
                        RenderImage* dst = resolveTarget(c.destination);
                        if (!src)
                            return missing(*list, "the blit source", c.source.propertyId);
                        if (!dst)
                            return missing(*list, "the blit destination", c.destination.propertyId);
                        planBlit(s, *src, *dst, c.material.get(), c.pass, label, c.scissor);
                        // Later clears and draws in the list go into the blit's destination until
                        // another target is set.
                        run.current = dst;
                    } else if constexpr (std::is_same_v<C, CommandList::SetGlobalVector>) {
                        // Takes effect in Graphics while planning. Earlier draws hold the index of
                        // an older copy and are not changed by it; later ones get a new copy
                        // through the reset.
                        g.setGlobalVector(c.propertyId, c.value);
                        s.globals = -1;
                    } else if constexpr (std::is_same_v<C, CommandList::SetGlobalFloat>) {
                        g.setGlobalFloat(c.propertyId, c.value);
                        s.globals = -1;
                    }
                },
                command);
        }
    }
}

// Builds each line as a strip that faces the camera: every point becomes two vertices, half the
// width to either side. A line of three points adds 6 vertices, which is 48 floats. Lines with
// fewer than two points have no direction and are skipped.
void FramePlanner::planLines(Session& s, Camera& camera, RenderPass& pass, const ViewParams& view,
                             int viewIndex) {
    auto& data = s.plan.lineVertices;
    std::vector<Vec3> points;
    for (LineRenderer* line : world_.findComponents<LineRenderer>()) {
        if (!line->enabled() || !camera.drawsLayer(line->sceneObject().layer()) ||
            line->positionCount() < 2)
            continue;
        points.clear();
        for (const Vec3& p : line->positions())
            points.push_back(line->useWorldSpace ? p : line->sceneObject().transformPoint(p));
        plan::Lines op;
        // All lines share one array with 8 floats per vertex, so 48 floats already there make this
        // line start at vertex 6.
        op.firstVertex = data.size() / 8;
        float half = line->width * 0.5f;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // Inner points take their direction from both neighbours, which smooths the corners;
            // the ends have one neighbour and use the point itself for the other. Of three points,
            // the middle one uses 0 and 2, the first 0 and 1.
            Vec3 a = points[i > 0 ? i - 1 : i], b = points[i + 1 < points.size() ? i + 1 : i];
            Vec3 along = b - a;
            Vec3 toEye = view.cameraPos - points[i];
            Vec3 side = glm::cross(along, toEye);
            float len = glm::length(side);
            // The cross product vanishes where the line points straight at the eye or neighbouring
            // points coincide. Dividing by its length would then give invalid numbers, so the
            // strip is widened along y.
            side = len > 1e-8f ? side / len * half : Vec3(0, half, 0);
            for (float sign : {-1.0f, 1.0f}) {
                Vec3 p = points[i] + side * sign;
                data.insert(data.end(), {p.x, p.y, p.z, 0, 0, 0, 0, 0});
            }
        }
        op.vertexCount = data.size() / 8 - op.firstVertex;
        Rgba c = line->color;
        if (auto m = line->sharedMaterial()) {
            auto it = m->colors().find("_Color");
            if (it != m->colors().end())
                c = {c.r * it->second.r, c.g * it->second.g, c.b * it->second.b,
                     c.a * it->second.a};
        }
        op.color = c;
        op.view = viewIndex;
        op.label = line->sceneObject().name();
        pass.ops.push_back(std::move(op));
    }
}

// Passes the picture through the steps: with three of them it goes from picture to a first
// temporary, to a second, and the last step writes the target. The caller must have flushed, as
// the hooks run at once.
void FramePlanner::runImageSteps(const std::vector<Component*>& chain, RenderImage& picture,
                                 RenderImage& target, RenderDevice& device) {
    Graphics& g = Graphics::of(world_);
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
        // Cleared before each call, so that the value read afterwards belongs to this step and not
        // to the one before it.
        detail::imageHookMissing = false;
        bool ok = guarded(step->typeName() + ".onImageRendered",
                          [&] { step->onImageRendered(*current, *next); });
        bool missingHook = detail::imageHookMissing;
        // Remembered by type, so a component without the hook is left out by imageSteps() in later
        // frames. A step that failed but has the hook stays in.
        hasImageStep_[typeid(*step)] = !missingHook;
        // A step that has no hook or failed passes the picture on unchanged.
        if (missingHook || !ok)
            blit(*current, next, nullptr, -1, device);
        // This step's input is no longer needed; its output is held on as the input of the next
        // one.
        g.releaseTemporary(currentTemp);
        currentTemp = nextTemp;
        current = next;
    }
    // Only true for an empty chain, as the last step writes into target.
    if (current != &target)
        blit(*current, &target, nullptr, -1, device);
    g.releaseTemporary(currentTemp);
}

// The vectors keep their storage, so a scratch plan used again in the next frame needs fewer
// allocations.
void FramePlan::clear() {
    passes.clear();
    views.clear();
    globals.clear();
    lineVertices.clear();
    cameras.clear();
}

} // namespace refit
