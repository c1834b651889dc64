// Fuzzes the scene runner's scripts: any text is refused as JSON, refused at a step with a
// ScriptError, or played on the demo project, never a crash or another exception. Scripts asking
// for long runs (any number above 1000) are skipped to keep each input short.

#include "RegisterAll.h"
#include "platform/core/Log.h"
#include "platform/runner/ScriptRunner.h"
#include "platform/scene/JsonText.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/World.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

namespace {
bool hasLargeNumber(const nlohmann::json& j) {
    if (j.is_number())
        return !(std::fabs(j.get<double>()) <= 1000);
    if (j.is_structured())
        for (auto& item : j)
            if (hasLargeNumber(item))
                return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = [] {
        refit::registerAll();
        refit::Log::instance().setEcho(false);
        refit::Log::instance().setCapacity(200);
        return true;
    }();
    (void)ready;
    refit::Log::instance().clear();
    nlohmann::json script;
    try {
        script = refit::parseJsonText(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const refit::JsonTextError&) {
        return 0;
    }
    if (hasLargeNumber(script))
        return 0;
    refit::World world("assets/demo");
    std::ostringstream out;
    refit::ScriptRunner runner(world, out);
    world.setProject(refit::SceneFile::loadProject(world.assets()));
    world.loadScene(0);
    try {
        runner.run(script);
    } catch (const refit::ScriptError&) {
    }
    return 0;
}
