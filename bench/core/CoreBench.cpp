// Engine core workloads under stable names, so they can be compared with other engines doing
// the same work: frame loops of movers, routine wake-ups, scene loading, memory per object.

#include "platform/Platform.h"
#include "platform/core/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/World.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <glm/gtc/quaternion.hpp>

#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

using namespace refit;

namespace {

class Mover : public Component {
    REFIT_TYPE(Mover, Component)

public:
    float speed = 0.1f;
    void onFrame() override {
        SceneObject& o = sceneObject();
        Vec3 p = o.localPosition();
        p.x += speed * world().time().deltaTime;
        o.setLocalPosition(p);
        // Reading the world position keeps the world transforms current, as rendering would.
        sink += o.position().x;
    }
    // Static, so it adds nothing to the size of a mover, which Memory/ObjectWithComponent
    // measures.
    static inline float sink = 0;
};
void Mover::bind(TypeBuilder<Mover>& t) {
    t.field("speed", &Mover::speed);
}

class Waiter : public Component {
    REFIT_TYPE(Waiter, Component)

public:
    int wakes = 0;
    // Each pass suspends for 0.1 s and counts one wake-up when it resumes. The loop has no exit of
    // its own, so the routine keeps waiting for as long as it is run.
    Routine Wait() {
        for (;;) {
            co_await waitSeconds(0.1);
            ++wakes;
        }
    }
    void onFirstFrame() override { startRoutine(Wait()); }
};
void Waiter::bind(TypeBuilder<Waiter>&) {}

// Registers the types once per process. The library may call a benchmark function several times
// while it settles on an iteration count, and each of those calls comes through here.
void setUp() {
    static bool done = false;
    if (done)
        return;
    done = true;
    registerPlatform(TypeRegistry::instance());
    TypeRegistry::instance().add<Mover>();
    TypeRegistry::instance().add<Waiter>();
    Log::instance().setEcho(false);
}

void FrameLoopMovers(benchmark::State& state) {
    setUp();
    World world("assets");
    Scene& scene = world.createScene("Bench");
    for (int i = 0; i < state.range(0); ++i)
        scene.createObject(fmt::format("Mover {}", i)).addComponent<Mover>();
    // One untimed step, so that first-frame work stays out of the measured frames.
    world.step(1.0f / 60);
    for (auto _ : state)
        world.step(1.0f / 60);
    // One item is one mover in one frame: 500 frames of 1000 movers count as 500000 items, which
    // makes rates comparable across sizes.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FrameLoopMovers)
    ->Name("FrameLoop/Movers")
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Unit(benchmark::kMicrosecond);

// The same work as FrameLoop/Movers written by hand: a plain array of transforms, each frame
// moving every one and composing its world matrix. The yardstick for the engine's overhead.
void FrameLoopHandLoop(benchmark::State& state) {
    struct Transform {
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
        Vec3 scale{1};
        float speed = 0.1f;
        Mat4 world{1};
    };
    std::vector<Transform> transforms(static_cast<std::size_t>(state.range(0)));
    const float dt = 1.0f / 60;
    float sink = 0;
    for (auto _ : state) {
        for (Transform& t : transforms) {
            t.position.x += t.speed * dt;
            // The rotation stays the identity but is converted on each pass, so that the loop pays
            // for a full compose: three scaled rotation columns, then the position.
            glm::mat3 r = glm::mat3_cast(t.rotation);
            t.world = Mat4(Vec4(r[0] * t.scale.x, 0), Vec4(r[1] * t.scale.y, 0),
                           Vec4(r[2] * t.scale.z, 0), Vec4(t.position, 1));
            sink += t.world[3].x;
        }
        // Keeps the optimizer from dropping the sum and the matrix writes, whose results are not
        // used afterwards.
        benchmark::DoNotOptimize(sink);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// 10000 is also one of the sizes of FrameLoop/Movers (100, 1000, 10000, 100000), so the two can be
// compared directly.
BENCHMARK(FrameLoopHandLoop)->Name("FrameLoop/HandLoop")->Arg(10000)->Unit(benchmark::kMicrosecond);

void RoutineWake(benchmark::State& state) {
    setUp();
    World world("assets");
    Scene& scene = world.createScene("Bench");
    for (int i = 0; i < 1000; ++i)
        scene.createObject("Waiter").addComponent<Waiter>();
    // Starts the routines and sets their phase: with waits begun at 0.05 s, the untimed step
    // reaches 0.10 s and the timed one 0.15 s, where they end.
    world.step(0.05f);
    // Every other frame completes a 0.1 s wait for all 1000 routines at once; time the frame in
    // which they wake.
    for (auto _ : state) {
        state.PauseTiming();
        world.step(0.05f);
        state.ResumeTiming();
        world.step(0.05f);
    }
}
BENCHMARK(RoutineWake)->Name("Routine/Wake/1000")->Unit(benchmark::kMicrosecond);

// Builds scene JSON with one mover per object, object i standing at x = i. Doubled braces are the
// formatter's escape for literal ones, and the comma goes before each object but the first.
std::string sceneText(int objects) {
    std::string text = "{\"objects\": [";
    for (int i = 0; i < objects; ++i)
        text += fmt::format("{}{{\"name\": \"Object {}\", \"position\": [{}, 0, 0], "
                            "\"components\": [{{\"type\": \"Mover\", \"speed\": 0.5}}]}}",
                            i ? "," : "", i, i);
    return text + "]}";
}

void SceneLoad(benchmark::State& state) {
    setUp();
    std::string text = sceneText(1000);
    for (auto _ : state) {
        // The world is made and torn down within the timed loop, so both count along with the
        // parsing and the first step; building the text does not.
        World world("assets");
        world.addScene(SceneFile::parse(world, text, "bench.json"));
        world.step(1.0f / 60);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(SceneLoad)->Name("Scene/Load/1000")->Unit(benchmark::kMillisecond);

// Instancing an already loaded prototype of 1000 objects (a clone), against Scene/Load/1000.
void SceneInstantiate(benchmark::State& state) {
    setUp();
    World world("assets");
    // The cut below runs from the first opening bracket to the last closing one, which belong to
    // the objects list; the brackets of positions and components lie between them. The + 1 keeps
    // the closing bracket.
    std::string objects = sceneText(1000);
    // The 1000 objects as the children of one prototype object.
    objects = objects.substr(objects.find('['), objects.rfind(']') - objects.find('[') + 1);
    world.addScene(SceneFile::parse(
        world, "{\"objects\": [{\"name\": \"Prototype\", \"children\": " + objects + "}]}",
        "bench.json"));
    world.step(1.0f / 60);
    SceneObject& prototype = *world.findObject("Prototype");
    for (auto _ : state) {
        // Only the clone call is timed. Destroying the copy and stepping the world happen with the
        // clock stopped, before the next clone.
        SceneObject& copy = world.clone(prototype);
        benchmark::DoNotOptimize(&copy);
        state.PauseTiming();
        world.destroy(copy);
        world.step(1.0f / 60);
        state.ResumeTiming();
    }
    // The prototype itself counts too: 1000 children + 1 = 1001 objects.
    state.counters["objects"] = static_cast<double>(prototype.childCount() + 1);
}
BENCHMARK(SceneInstantiate)->Name("Scene/Instantiate/1000")->Unit(benchmark::kMillisecond);

void MemoryPerObject(benchmark::State& state) {
    setUp();
    for (auto _ : state) {
        World world("assets");
        Scene& scene = world.createScene("Bench");
        // uordblks holds the heap bytes in use, so the difference includes names, components and
        // container growth as well as the objects. No step runs between the two readings, which
        // leaves out whatever a first frame would allocate.
        struct mallinfo2 before = mallinfo2();
        for (int i = 0; i < 10000; ++i)
            scene.createObject("Mover").addComponent<Mover>();
        struct mallinfo2 after = mallinfo2();
        state.counters["bytes_per_object"] =
            static_cast<double>(after.uordblks - before.uordblks) / 10000.0;
    }
}
BENCHMARK(MemoryPerObject)->Name("Memory/ObjectWithComponent")->Iterations(1);

} // namespace

BENCHMARK_MAIN();
