// The specimen generator's time for the exhibit's piece count (nodule, fracture and the glTF
// file written to a temporary folder), and reading the file back as a model.

#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/model/GltfLoader.h"
#include "specimen/SpecimenGenerator.h"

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

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(tempDir());
    return 0;
}
