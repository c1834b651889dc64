// Render/Exhibit/720p and /1080p: the specimen scene rendered headless on the software
// rasterizer, bare and with each highlight (the camera glow, the command-list glow, the
// post-process outline, the material outline on every piece; and the camera glow of one piece,
// as the exhibit's selection shows it). A frame is one world step with
// its render phase, waited for to the end. The rasterizer's thread count (LP_NUM_THREADS, all
// cores when unset) decides most of the figures, so it is recorded with them. Render/Plan/...
// times the planning of such a frame alone, without drawing it.
//
// After its timed loop each Render/Exhibit benchmark draws a few more frames with every pass
// waited for, and reports each pass's share of a frame as counters "cpu ms <pass>" (processor
// time of all threads, which a busy machine disturbs least) and "ms <pass>" (the clock), passes
// of the same kind summed per frame, so that a change to one pass shows where it went. Their
// cpu_time is the whole process's (the rasterizer's threads included).

#include "RegisterAll.h"
#include "highlight/GlowComposite.h"
#include "highlight/GlowController.h"
#include "highlight/GlowObject.h"
#include "highlight/GlowObjectCmd.h"
#include "highlight/GlowPrePass.h"
#include "highlight/OutlineController.h"
#include "highlight/OutlinePostEffect.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/model/Model.h"
#include "platform/model/ModelInstance.h"
#include "platform/render/Camera.h"
#include "platform/render/FramePlan.h"
#include "platform/render/FramePlanner.h"
#include "platform/render/Graphics.h"
#include "platform/render/Light.h"
#include "platform/render/Primitives.h"
#include "platform/render/RenderImage.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"
#include "platform/render/ShaderLibrary.h"
#include "platform/render/gl/GlDevice.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/ar/Tracking.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/World.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>

namespace refit {

void recordContext();

namespace {

enum class Highlight { None, Glow, GlowPiece, GlowCommandList, PostOutline, MaterialOutline };

// About a hundred convex pieces round the origin, when the project has no specimen model.
void proceduralSpecimen(Scene& scene, SceneObject& root) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1, 1);
    auto material = std::make_shared<Material>("Refit/Lit");
    material->setColor({0.38f, 0.36f, 0.34f, 1});
    for (int i = 0; i < 100; ++i) {
        auto& piece = scene.createObject("Piece_" + std::to_string(i), &root);
        piece.setLocalPosition(Vec3(unit(random), unit(random), unit(random)) * 0.1f);
        piece.setLocalScale(Vec3(0.06f + 0.03f * unit(random), 0.06f + 0.03f * unit(random),
                                 0.06f + 0.03f * unit(random)));
        piece.addComponent<MeshFilter>().mesh = primitives::sphere(1, 7, 5);
        piece.addComponent<MeshRenderer>().setSharedMaterial(material);
    }
}

struct ExhibitScene {
    std::unique_ptr<World> world;
    GlRenderer* renderer = nullptr;

    ExhibitScene(int width, int height, Highlight highlight) {
        registerAll();
        Log::instance().setEcho(false);
        world = std::make_unique<World>(REFIT_ASSETS_DIR);
        Project project;
        project.layers = {{8, "Outline"}};
        world->setProject(project);
        Graphics::of(*world).setScreenSize(width, height);
        renderer = &GlRenderer::install(*world);
        Scene& scene = world->createScene("Bench");

        auto& camObject = scene.createObject("Main Camera");
        camObject.setPosition({0, 0.02f, -1.2f});
        auto& cam = camObject.addComponent<Camera>();
        cam.isMain = true;
        cam.clearFlags = CameraClearFlags::SolidColor;
        cam.backgroundColor = {0.07f, 0.08f, 0.1f, 1};
        cam.nearClipPlane = 0.05f;
        cam.fieldOfView = 40;
        scene.createObject("Light").setLocalEulerAngles({50, -30, 0});
        scene.find("Light")->addComponent<Light>();

        auto& root = scene.createObject("Specimen");
        if (world->assets().exists("models/specimen.gltf")) {
            auto model = world->assets().load<Model>("models/specimen.gltf");
            instantiateModel(*model, root);
        } else {
            proceduralSpecimen(scene, root);
        }

        switch (highlight) {
        case Highlight::None:
            break;
        case Highlight::Glow:
        case Highlight::GlowPiece: {
            auto& glowObject = scene.createObject("Glow Camera");
            glowObject.setPosition(camObject.position());
            auto& glowCam = glowObject.addComponent<Camera>();
            glowCam.copyFrom(cam);
            glowCam.isMain = false;
            glowCam.depth = -1;
            glowCam.backgroundColor = {0, 0, 0, 0};
            glowObject.addComponent<GlowPrePass>();
            camObject.addComponent<GlowComposite>();
            // GlowPiece is the exhibit's selection: one piece glows (the first to move out), the
            // rest of the specimen does not.
            SceneObject& glowing =
                highlight == Highlight::Glow
                    ? root
                    : root.getComponentsInChildren<MeshRenderer>().back()->sceneObject();
            auto& glow = glowing.addComponent<GlowObject>();
            glow.GlowColor = {1, 0.55f, 0.1f, 1};
            world->step(1.0f / 60);
            glow.StartGlow();
            break;
        }
        case Highlight::GlowCommandList: {
            camObject.addComponent<GlowController>();
            camObject.addComponent<GlowComposite>();
            auto& glow = root.addComponent<GlowObjectCmd>();
            glow.GlowColor = {1, 0.55f, 0.1f, 1};
            world->step(1.0f / 60);
            glow.StartGlow();
            break;
        }
        case Highlight::PostOutline: {
            auto& effect = camObject.addComponent<OutlinePostEffect>();
            effect.Post_Outline = ShaderLibrary::of(*world).find("Hidden/PostOutline");
            effect.DrawSimple = ShaderLibrary::of(*world).find("Hidden/DrawSimple");
            for (auto* r : root.getComponentsInChildren<MeshRenderer>())
                if (r->sceneObject().siblingIndex() % 10 == 0)
                    r->sceneObject().setLayer(8);
            break;
        }
        case Highlight::MaterialOutline: {
            auto outline = std::make_shared<Material>("Refit/Outline");
            for (auto* r : root.getComponentsInChildren<MeshRenderer>()) {
                auto materials = r->sharedMaterials();
                materials.push_back(outline);
                r->setSharedMaterials(materials);
                r->sceneObject().addComponent<OutlineController>().width = 0.004f;
            }
            world->step(1.0f / 60);
            for (auto* c : root.getComponentsInChildren<OutlineController>())
                c->StartSceneObjectOutline();
            break;
        }
        }
        world->step(1.0f / 60);
        GlDevice::instance().finish();
    }
};

} // namespace

void recordContext() {
    const char* threads = std::getenv("LP_NUM_THREADS");
    benchmark::AddCustomContext("LP_NUM_THREADS", threads ? threads : "unset (all cores)");
    benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));
}

namespace {

// What a pass is, for its counter: its label, and for image copies the shader and pass that
// drew it and the size of the target ("blit Hidden/Blur 0 320x180").
std::string passKey(const RenderPass& pass) {
    std::string key = pass.label;
    bool blits = !pass.ops.empty();
    for (const PlanOp& op : pass.ops)
        blits = blits && std::holds_alternative<plan::Blit>(op);
    if (blits) {
        const auto& blit = std::get<plan::Blit>(pass.ops.front());
        key += blit.shader ? " " + blit.shader->name() + " " + std::to_string(blit.firstPass)
                           : std::string(" copy");
    }
    return key + " " + std::to_string(pass.width) + "x" + std::to_string(pass.height);
}

// Draws frames with every pass waited for and sets two counters per kind of pass: its
// milliseconds per frame on the clock and in processor time.
void countPasses(benchmark::State& state, World& world, GlDevice& device) {
    constexpr int Frames = 20;
    std::map<std::string, std::pair<double, double>> seconds; // wall, processor
    device.observePasses([&](const RenderPass& pass, double wall, double cpu) {
        auto& sum = seconds[passKey(pass)];
        sum.first += wall;
        sum.second += cpu;
    });
    for (int i = 0; i < Frames; ++i) {
        world.step(1.0f / 60);
        device.finish();
    }
    device.observePasses({});
    double wall = 0, cpu = 0;
    for (const auto& [key, sum] : seconds) {
        state.counters["ms " + key] = sum.first * 1000 / Frames;
        state.counters["cpu ms " + key] = sum.second * 1000 / Frames;
        wall += sum.first;
        cpu += sum.second;
    }
    state.counters["ms passes"] = wall * 1000 / Frames;
    state.counters["cpu ms passes"] = cpu * 1000 / Frames;
}

void renderExhibit(benchmark::State& state, int width, int height, Highlight highlight) {
    ExhibitScene scene(width, height, highlight);
    state.SetLabel(GlContext::current()->description());
    auto& device = GlDevice::instance();
    device.resetStats();
    for (auto _ : state) {
        scene.world->step(1.0f / 60);
        device.finish();
    }
    state.counters["draws/frame"] =
        static_cast<double>(device.drawCalls()) / static_cast<double>(state.iterations());
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    countPasses(state, *scene.world, device);
}

// Render/ExhibitScene/720p: the whole exhibit scene as a visitor sees it in the detail of a
// piece: the specimen with two pieces out, the UI (layout, hit testing, text, draw list) and
// the carousel, one frame per world step. /HardEdges: without the project's edge smoothing, which
// shows what the smoothing pass costs.
void renderExhibitScene(benchmark::State& state, bool smoothEdges) {
    registerAll();
    Log::instance().setEcho(false);
    World world(REFIT_ASSETS_DIR);
    world.setProject(SceneFile::loadProject(world.assets()));
    world.loadScene("scenes/exhibit.json");
    auto& renderer = GlRenderer::install(world);
    renderer.setScreenSize(1280, 720);
    if (!smoothEdges)
        Graphics::of(world).setSmoothEdges(false);
    for (TrackedTarget* t : world.findComponents<TrackedTarget>(true))
        t->setStatus(TrackingStatus::Tracked);
    world.advance(2.0, 1.0f / 30);
    auto& device = GlDevice::instance();
    for (auto _ : state) {
        world.step(1.0f / 60);
        device.finish();
    }
}

// Render/SmoothEdges/720p: the edge smoothing pass alone (the copy it reads and the pass) over a
// 720p screen that geometry covers whole, the most it can cost; executed straight on the device.
void smoothEdgesPass(benchmark::State& state) {
    registerAll();
    World world(REFIT_ASSETS_DIR);
    auto unlit = ShaderLibrary::of(world).find("Refit/Unlit");
    GlRenderer::install(world);
    auto& device = GlDevice::instance();
    RenderImage picture(RenderImageDesc{1280, 720, 24}), screen(RenderImageDesc{1280, 720, 24});
    auto slab = primitives::cube(100);
    FramePlan plan;
    plan.views.emplace_back().projection = glm::perspective(1.0f, 16.0f / 9, 0.1f, 100.0f);
    RenderPass& draw = plan.passes.emplace_back();
    draw.target = &picture;
    draw.width = 1280;
    draw.height = 720;
    draw.ops.push_back(plan::Clear{true, true, {0.2f, 0.3f, 0.5f, 1}});
    plan::Draw cube;
    cube.mesh = slab;
    cube.indexCount = static_cast<std::uint32_t>(slab->indices.size());
    cube.shader = unlit.get();
    cube.model = glm::translate(Mat4(1), Vec3(0, 0, 60));
    draw.ops.push_back(cube);
    device.execute(plan);
    plan.passes.front().target = &screen;
    plan.passes.front().ops = {plan::Blit{&picture}, plan::SmoothEdges{}};
    for (auto _ : state) {
        device.execute(plan);
        device.finish();
    }
}

// Render/Plan/Exhibit: the planner's share of a frame, the specimen scene planned without being
// drawn (every camera, the command lists, the sorting); what any backend starts from.
void planExhibit(benchmark::State& state, Highlight highlight) {
    ExhibitScene scene(1280, 720, highlight);
    auto& planner = FramePlanner::of(*scene.world);
    std::size_t draws = 0, passes = 0;
    for (auto _ : state) {
        FramePlan plan = planner.plan();
        passes = plan.passes.size();
        draws = 0;
        for (const auto& pass : plan.passes)
            for (const auto& op : pass.ops)
                draws += std::holds_alternative<plan::Draw>(op) ? 1 : 0;
        benchmark::DoNotOptimize(plan);
    }
    state.counters["passes"] = static_cast<double>(passes);
    state.counters["draws"] = static_cast<double>(draws);
}

void registerAllBenchmarks() {
    benchmark::RegisterBenchmark("Render/Plan/Exhibit", planExhibit, Highlight::None)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Render/Plan/Exhibit/GlowCommandList", planExhibit,
                                 Highlight::GlowCommandList)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Render/SmoothEdges/720p", smoothEdgesPass)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Render/ExhibitScene/720p", renderExhibitScene, true)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Render/ExhibitScene/720p/HardEdges", renderExhibitScene, false)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0)
        ->UseRealTime();
    struct Size {
        const char* name;
        int width, height;
    };
    struct Variant {
        const char* suffix;
        Highlight highlight;
    };
    const Size sizes[] = {{"720p", 1280, 720}, {"1080p", 1920, 1080}};
    const Variant variants[] = {{"", Highlight::None},
                                {"/Glow", Highlight::Glow},
                                {"/GlowPiece", Highlight::GlowPiece},
                                {"/GlowCommandList", Highlight::GlowCommandList},
                                {"/PostOutline", Highlight::PostOutline},
                                {"/MaterialOutline", Highlight::MaterialOutline}};
    for (const auto& size : sizes)
        for (const auto& variant : variants) {
            std::string name = std::string("Render/Exhibit/") + size.name + variant.suffix;
            benchmark::RegisterBenchmark(name.c_str(), renderExhibit, size.width, size.height,
                                         variant.highlight)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0)
                ->MeasureProcessCPUTime()
                ->UseRealTime();
        }
}

} // namespace
} // namespace refit

int main(int argc, char** argv) {
    refit::recordContext();
    refit::registerAllBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
