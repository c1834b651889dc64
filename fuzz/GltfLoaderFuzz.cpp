// Fuzz target for the glTF model reader: any bytes, JSON or binary, must give a model or an
// AssetError, never a crash, a stray read or another exception. No file is read (no folder is
// given to read from).

#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/model/GltfLoader.h"
#include "platform/model/ModelInstance.h"
#include "platform/scene/World.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = [] {
        refit::Log::instance().setEcho(false);
        refit::Log::instance().setCapacity(16);
        return true;
    }();
    (void)quiet;
    try {
        auto model = refit::GltfLoader::parse(std::span<const std::uint8_t>(data, size), "fuzz");
        // What was accepted must also instantiate.
        static refit::World world("/nonexistent");
        static refit::Scene& scene = world.createScene("Fuzz");
        for (refit::SceneObject* o : refit::instantiateModel(*model, scene))
            o->destroy();
        world.step(0.0f);
    } catch (const refit::AssetError&) {
    }
    return 0;
}
