// Fuzzes the scene loader: any text must either build a scene or be refused with a
// SceneLoadError, never crash.

#include "RegisterAll.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = [] {
        refit::registerAll();
        refit::Log::instance().setEcho(false);
        return true;
    }();
    (void)ready;
    refit::Log::instance().clear();
    refit::World world("assets");
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        world.addScene(refit::SceneFile::parse(world, text, "fuzz.json"));
        world.step(1.0f / 60.0f);
    } catch (const refit::SceneLoadError&) {
    }
    return 0;
}
