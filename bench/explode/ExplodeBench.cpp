// Tween/Continuous/N: N objects whose moves are restarted by name from their completion, all in
// the same frame; reports the mean and the worst frame and the most allocations in one frame.
// Explode/Split: one Split(102) across 103 pieces built in code, timed until every move and
// waiting routine has finished; reports the frames that takes.

#include "explode/RegisterExplode.h"
#include "explode/Spliter.h"
#include "platform/core/Log.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {
// Atomic because operator new can be called from several threads at once.
std::atomic<std::size_t> allocations{0};
}

// Counting every allocation of the process; the frees match the mallocs below.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    // Relaxed order is enough: only the total matters, and no other data is published through it.
    // The standard array forms of new forward here, so arrays are counted too.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
// The sized form ignores the size, since free needs only the pointer.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace refit {
namespace {

// Moves its object back and forth, restarting from the tween's completion call.
class Shuttle : public Component {
    REFIT_TYPE(Shuttle, Component)

public:
    // Flips the direction, then starts a 0.5 s move to x = 1 or x = 0; the first call goes to 1.
    // Its completion calls this operation again, so the legs follow one another without end.
    void Restart() {
        out_ = !out_;
        MoveOptions m;
        m.position = Vec3(out_ ? 1.0f : 0.0f, 0, 0);
        m.isLocal = true;
        m.time = 0.5f;
        m.easeType = EaseType::EaseInOutQuad;
        m.onComplete = "Restart";
        world().system<TweenSystem>().moveTo(sceneObject(), m);
    }

private:
    bool out_ = false;
};

void Shuttle::bind(TypeBuilder<Shuttle>& t) {
    // The tween finds its completion call by this name, so it must match the text given to
    // onComplete.
    t.op("Restart", &Shuttle::Restart);
}

struct FrameStats {
    // Room for 1048576 samples is taken up front, so that storing one never allocates during a
    // run. Once full, later frames still count in the mean and the worst, but not in the p99.
    FrameStats() { samples.reserve(1 << 20); }
    std::vector<double> samples;
    double totalUs = 0;
    double worstUs = 0;
    std::size_t frames = 0;
    std::size_t worstAllocations = 0;

    template <class F>
    void measure(F&& frame) {
        // The counter is read outside the timed span, and the sample is stored after both
        // readings, so the bookkeeping does not measure itself.
        std::size_t before = allocations.load(std::memory_order_relaxed);
        auto start = std::chrono::steady_clock::now();
        frame();
        double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count();
        worstAllocations =
            std::max(worstAllocations, allocations.load(std::memory_order_relaxed) - before);
        if (samples.size() < samples.capacity())
            samples.push_back(us);
        totalUs += us;
        worstUs = std::max(worstUs, us);
        ++frames;
    }
    void report(benchmark::State& state) {
        if (!samples.empty()) {
            // With 3000 samples this is index 2970; with one it is 0, so it stays in range.
            // nth_element reorders the samples, which is harmless because their order is not used.
            auto p99 = samples.begin() + static_cast<long>(samples.size() * 99 / 100);
            std::nth_element(samples.begin(), p99, samples.end());
            state.counters["p99_frame_us"] = *p99;
        }
        state.counters["mean_frame_us"] = frames ? totalUs / static_cast<double>(frames) : 0;
        state.counters["worst_frame_us"] = worstUs;
        state.counters["worst_frame_allocations"] = static_cast<double>(worstAllocations);
    }
};

void quietLog() {
    Log::instance().setEcho(false);
    Log::instance().setCapacity(1000);
}

void TweenContinuous(benchmark::State& state) {
    quietLog();
    registerExplode(TypeRegistry::instance());
    TypeRegistry::instance().add<Shuttle>();
    World world;
    Scene& scene = world.createScene("Bench");
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i)
        scene.createObject("Mover").addComponent<Shuttle>().Restart();
    const float dt = 1.0f / 60;
    // Two full legs first, so that the pools have reached their working size.
    for (int i = 0; i < 70; ++i)
        world.step(dt);
    // Measuring starts here: 70 steps of 1/60 s are about 1.17 s, past two legs of 0.5 s.
    FrameStats stats;
    for (auto _ : state)
        stats.measure([&] { world.step(dt); });
    stats.report(state);
    state.SetItemsProcessed(state.iterations() * count);
}
// 3000 frames are 50 s of world time, or about 100 legs, so roughly 3 percent of the frames
// contain the restarts.
BENCHMARK(TweenContinuous)->Name("Tween/Continuous")->Arg(100)->Arg(1000)->Iterations(3000);

void ExplodeSplit(benchmark::State& state) {
    quietLog();
    registerExplode(TypeRegistry::instance());
    World world;
    Scene& scene = world.createScene("Bench");
    SceneObject& root = scene.createObject("Specimen");
    // All pieces share this one triangle, whose corners span a cube of side 0.04 and so give each
    // piece real bounds at little cost.
    auto mesh = std::make_shared<Mesh>();
    mesh->positions = {{-0.02f, -0.02f, -0.02f}, {0.02f, 0.02f, 0.02f}, {0.02f, -0.02f, 0.0f}};
    mesh->indices = {0, 1, 2};
    mesh->changed();
    auto material = std::make_shared<Material>();
    const int pieces = 103;
    for (int i = 0; i < pieces; ++i) {
        // Spread over a sphere (a golden-angle spiral), like the fractured nodule.
        float y = 1 - 2 * (static_cast<float>(i) + 0.5f) / pieces;
        // The radius of the circle at height y on a unit sphere. The half step above keeps y off
        // the poles: for i = 0, y is about 0.99 and r about 0.14. The result is then scaled to
        // 0.1.
        float r = std::sqrt(1 - y * y);
        float a = 2.39996323f * static_cast<float>(i);
        SceneObject& p = scene.createObject("Piece", &root);
        p.setLocalPosition(Vec3(r * std::cos(a), y, r * std::sin(a)) * 0.1f);
        p.addComponent<MeshFilter>().mesh = mesh;
        p.addComponent<MeshRenderer>().setSharedMaterial(material);
    }
    Spliter& spliter = root.addComponent<Spliter>();
    const float dt = 1.0f / 60;
    world.step(dt);
    auto& tweens = world.system<TweenSystem>();
    // Steps the world until no tween and no routine is left. Both are checked because a waiting
    // routine may have no tween running yet. There is no step limit, so whatever was started must
    // end by itself.
    auto settle = [&](FrameStats* stats) {
        while (tweens.count() > 0 || world.routines().count() > 0) {
            if (stats)
                stats->measure([&] { world.step(dt); });
            else
                world.step(dt);
        }
    };
    FrameStats stats;
    std::size_t splits = 0;
    for (auto _ : state) {
        // Joining the pieces again runs with the clock stopped and without statistics, so that
        // each timed split starts from settled pieces.
        state.PauseTiming();
        spliter.UnSplitAll();
        settle(nullptr);
        state.ResumeTiming();
        spliter.Split(pieces - 1);
        settle(&stats);
        ++splits;
    }
    stats.report(state);
    // Averages over the splits: 240 measured frames in 3 splits would give 80.
    state.counters["frames_to_settle"] =
        splits ? static_cast<double>(stats.frames) / static_cast<double>(splits) : 0;
}
BENCHMARK(ExplodeSplit)->Name("Explode/Split")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace refit

BENCHMARK_MAIN();
