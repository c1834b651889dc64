// The specimen generator's time for the exhibit's piece count (knapping, meshing and the glTF
// file written to a temporary folder), reading the file back as a model, importing it as a
// museum's scan would be, and the clips' render-and-encode rate (its counter "clip_s_per_s" is
// seconds of clip made per second).

#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/model/GltfLoader.h"
#include "RegisterAll.h"
#include "clips/ClipMaker.h"
#include "specimen/SpecimenGenerator.h"
#include "specimen/SpecimenImport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

fs::path tempDir() {
    static fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "refit-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return fs::path(pattern);
    }();
    return dir;
}

void generate(benchmark::State& state) {
    refit::SpecimenOptions o;
    o.pieces = static_cast<int>(state.range(0));
    o.seed = 1;
    o.output = tempDir() / "specimen.gltf";
    for (auto _ : state) {
        auto summary = refit::generateSpecimen(o);
        benchmark::DoNotOptimize(summary);
    }
}
BENCHMARK(generate)->Name("Specimen/Generate")->Arg(103)->Unit(benchmark::kMillisecond);

void load(benchmark::State& state) {
    refit::Log::instance().setEcho(false);
    refit::SpecimenOptions o;
    o.pieces = static_cast<int>(state.range(0));
    o.seed = 1;
    o.output = tempDir() / "load.gltf";
    refit::generateSpecimen(o);
    refit::AssetStore store(tempDir());
    for (auto _ : state) {
        auto model = refit::GltfLoader::load(store, "load.gltf");
        benchmark::DoNotOptimize(model);
    }
}
BENCHMARK(load)->Name("Specimen/Load")->Arg(103)->Unit(benchmark::kMillisecond);

void import(benchmark::State& state) {
    refit::Log::instance().setEcho(false);
    refit::SpecimenOptions o;
    o.pieces = static_cast<int>(state.range(0));
    o.seed = 1;
    o.output = tempDir() / "scan.glb";
    refit::generateSpecimen(o);
    fs::path assets = tempDir() / "import-assets";
    fs::create_directories(assets / "scenes");
    fs::copy_file(fs::path(REFIT_ASSETS_DIR) / "scenes/exhibit.json",
                  assets / "scenes/exhibit.json", fs::copy_options::overwrite_existing);
    refit::ImportOptions io;
    io.scan = o.output;
    io.assets = assets;
    io.name = "scan";
    for (auto _ : state) {
        auto report = refit::importSpecimen(io);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(import)->Name("Specimen/Import")->Arg(103)->Unit(benchmark::kMillisecond);

// Four seconds of clip 1 at the shipped size, narrated, rendered and encoded.
void clips(benchmark::State& state) {
    refit::Log::instance().setEcho(false);
    static bool registered = (refit::registerAll(), true);
    (void)registered;
    refit::ClipOptions o;
    o.assets = REFIT_ASSETS_DIR;
    o.out = tempDir() / "clips";
    o.clips = {1};
    o.seconds = 4;
    double made = 0;
    for (auto _ : state) {
        auto summary = refit::makeClips(o);
        made += summary.seconds;
    }
    state.counters["clip_s_per_s"] = benchmark::Counter(made, benchmark::Counter::kIsRate);
}
BENCHMARK(clips)->Name("Clips/Make/640x360")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(tempDir());
    return 0;
}
