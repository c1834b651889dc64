// Physics/Triggers/103: the 103 pieces of the specimen with trigger boxes fitted to their meshes,
// and a cutting sphere (a kinematic trigger) sweeping through them; one frame with one fixed step
// and its notifications, which hide and show the pieces' renderers. /Idle: the same pieces with
// no cutting sphere (what the cutaway costs when it is not in use).
// Physics/Raycast/103: ray casts from screen points through the main camera at the specimen, its
// pieces carrying box colliders (/Mesh: mesh colliders); items are casts.
// Gesture/Frame: one frame of a two-finger pinch and twist on the specimen root, which carries
// the drag, pinch and twist gestures.

#include "RegisterAll.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/gesture/DragToMove.h"
#include "platform/gesture/PinchToScale.h"
#include "platform/gesture/TwistToRotate.h"
#include "platform/input/Input.h"
#include "platform/model/ModelInstance.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace refit {

// Hides its object's renderer while a volume overlaps it, as the cutaway's pieces do.
class HideInVolume : public Component {
    REFIT_TYPE(HideInVolume, Component)

public:
    static inline long notifications = 0;
    void onVolumeEntered(Collider&) override {
        ++notifications;
        if (auto* r = getComponent<MeshRenderer>())
            r->setEnabled(false);
    }
    void onVolumeExited(Collider&) override {
        ++notifications;
        if (auto* r = getComponent<MeshRenderer>())
            r->setEnabled(true);
    }
};
void HideInVolume::bind(TypeBuilder<HideInVolume>&) {}

namespace {

enum class PieceShape { TriggerBox, Box, Mesh };

struct Specimen {
    std::unique_ptr<World> world;
    SceneObject* root = nullptr;
    Camera* camera = nullptr;
    std::vector<SceneObject*> pieces;
    Aabb bounds;

    explicit Specimen(PieceShape shape) {
        registerAll();
        Log::instance().setEcho(false);
        world = std::make_unique<World>(REFIT_ASSETS_DIR);
        world->time().fixedDeltaTime = 1.0f / 60;
        Scene& scene = world->createScene("Bench");
        SceneObject& camObject = scene.createObject("Main Camera");
        camObject.setPosition({0, 0, -0.6f});
        camera = &camObject.addComponent<Camera>();
        camera->isMain = true;
        camera->nearClipPlane = 0.05f;
        camera->fieldOfView = 40;
        root = &scene.createObject("Specimen");
        auto model = world->assets().load<Model>("models/specimen.gltf");
        instantiateModel(*model, *root);
        bool first = true;
        root->forEachInSubtree([&](SceneObject& o) {
            auto* filter = o.getComponent<MeshFilter>();
            if (!filter || !filter->mesh)
                return;
            pieces.push_back(&o);
            Aabb b = o.getComponent<MeshRenderer>()->worldBounds();
            if (first)
                bounds = b;
            else
                bounds.encapsulate(b);
            first = false;
            switch (shape) {
            case PieceShape::TriggerBox:
                o.addComponent<BoxCollider>().isTrigger = true;
                o.addComponent<HideInVolume>();
                break;
            case PieceShape::Box:
                o.addComponent<BoxCollider>();
                break;
            case PieceShape::Mesh:
                o.addComponent<MeshCollider>();
                break;
            }
        });
        world->step(1.0f / 60);
    }
};

void PhysicsTriggers(benchmark::State& state, bool cutting) {
    Specimen s(PieceShape::TriggerBox);
    SceneObject* sphere = nullptr;
    if (cutting) {
        sphere = &s.world->activeScene()->createObject("Cutter");
        auto& body = sphere->addComponent<Rigidbody>();
        body.isKinematic = true;
        body.useGravity = false;
        auto& c = sphere->addComponent<SphereCollider>();
        c.radius = 0.04f;
        c.isTrigger = true;
    }
    float span = s.bounds.extents.x * 2.4f;
    long frames = 0;
    HideInVolume::notifications = 0;
    for (auto _ : state) {
        if (sphere) {
            // Across the specimen and back in 240 frames.
            float t = static_cast<float>(frames % 240) / 240.0f;
            float x = s.bounds.center.x - span / 2 + span * (t < 0.5f ? 2 * t : 2 - 2 * t);
            sphere->setPosition({x, s.bounds.center.y, s.bounds.center.z});
        }
        s.world->step(1.0f / 60);
        ++frames;
    }
    state.counters["pieces"] = static_cast<double>(s.pieces.size());
    state.counters["notificationsPerStep"] =
        static_cast<double>(HideInVolume::notifications) / static_cast<double>(frames);
}

void PhysicsRaycast(benchmark::State& state, PieceShape shape) {
    Specimen s(shape);
    Physics& physics = Physics::of(*s.world);
    Vec3 lo = s.camera->worldToScreenPoint(s.bounds.min());
    Vec3 hi = s.camera->worldToScreenPoint(s.bounds.max());
    float h = static_cast<float>(s.camera->pixelHeight());
    std::uint32_t seed = 1;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    long hits = 0, casts = 0;
    for (auto _ : state) {
        Vec2 p{lo.x + (hi.x - lo.x) * next(), h - (lo.y + (hi.y - lo.y) * next())};
        auto hit = physics.raycastFromScreen(p);
        hits += hit ? 1 : 0;
        ++casts;
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(casts);
    state.counters["hitRatio"] = static_cast<double>(hits) / static_cast<double>(casts);
}

void GestureFrame(benchmark::State& state) {
    Specimen s(PieceShape::Box);
    s.root->addComponent<DragToMove>();
    auto& pinch = s.root->addComponent<PinchToScale>();
    pinch.minScale = 0.01f;
    pinch.maxScale = 100;
    s.root->addComponent<TwistToRotate>().axis = {0, 1, 0};
    Input& input = Input::of(*s.world);
    long frames = 0;
    for (auto _ : state) {
        // A slow pinch and twist about the screen centre that goes back and forth.
        float t = static_cast<float>(frames % 120) / 120.0f;
        float w = std::sin(t * 6.2831853f);
        float spread = 300 + 100 * w;
        float a = 0.5f * w;
        Vec2 half = 0.5f * spread * Vec2(std::cos(a), -std::sin(a));
        input.setTouches({Vec2(640, 360) - half, Vec2(640, 360) + half});
        s.world->step(1.0f / 60);
        ++frames;
    }
}

BENCHMARK_CAPTURE(PhysicsTriggers, 103, true)->Name("Physics/Triggers/103");
BENCHMARK_CAPTURE(PhysicsTriggers, 103Idle, false)->Name("Physics/Triggers/103/Idle");
BENCHMARK_CAPTURE(PhysicsRaycast, 103, PieceShape::Box)->Name("Physics/Raycast/103");
BENCHMARK_CAPTURE(PhysicsRaycast, 103Mesh, PieceShape::Mesh)->Name("Physics/Raycast/103/Mesh");
BENCHMARK(GestureFrame)->Name("Gesture/Frame");

} // namespace
} // namespace refit

BENCHMARK_MAIN();
