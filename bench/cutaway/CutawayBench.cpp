// One headless frame of the exhibit scene (50 Hz physics, 60 Hz frames, no rendering) with the
// cutaway off, and with the cutting sphere sweeping back and forth through the specimen's front
// so that pieces are hidden and shown again every few frames.

#include "RegisterAll.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/Toggle.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<refit::World> exhibit() {
    refit::Log::instance().setEcho(false);
    refit::Log::instance().setCapacity(1000);
    refit::registerAll();
    auto world = std::make_unique<refit::World>(REFIT_ASSETS_DIR);
    world->loadScene("scenes/exhibit.json");
    for (int i = 0; i < 10; ++i)
        world->step(1.0f / 60);
    return world;
}

void frame(benchmark::State& state, bool cutting) {
    auto world = exhibit();
    refit::SceneObject* tool = world->findObject("Cutaway Tool");
    if (cutting)
        world->findObject("UI/SliderPanel/Cutaway Toggle")
            ->getComponent<refit::Toggle>()
            ->setIsOn(true);
    int n = 0;
    for (auto _ : state) {
        if (cutting) {
            // Across the front of the specimen and back, once every two seconds.
            const float x = 0.35f * std::sin(static_cast<float>(n++) * 0.0524f);
            tool->setPosition({x, 0.05f, -0.25f});
        }
        world->step(1.0f / 60);
    }
}
BENCHMARK_CAPTURE(frame, Off, false)->Name("Cutaway/Exhibit/Off");
BENCHMARK_CAPTURE(frame, Sweep, true)->Name("Cutaway/Exhibit/Sweep");

} // namespace

BENCHMARK_MAIN();
