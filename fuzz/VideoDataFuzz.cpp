// Fuzzes the video-data text file: any text either fills records or stops at a bad line with an
// error in the log, never crashes; a filled record's code is at most three characters and its
// clip one of 0, 1 and 2.

#include "RegisterAll.h"
#include "platform/core/Errors.h"
#include "platform/core/Log.h"
#include "platform/scene/World.h"
#include "records/SetVideoDataRecordAsset.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = [] {
        refit::registerAll();
        refit::Log::instance().setEcho(false);
        refit::Log::instance().setCapacity(1000);
        return true;
    }();
    (void)ready;
    refit::Log::instance().clear();
    refit::World world("assets");
    auto& tool = world.createScene("Fuzz")
                     .createObject("Tool")
                     .addComponent<refit::SetVideoDataRecordAsset>();
    tool.TextFile = std::make_shared<refit::TextResource>();
    tool.TextFile->text.assign(reinterpret_cast<const char*>(data), size);
    for (int i = 0; i < 103; ++i)
        tool.caillouSettings.push_back(std::make_shared<refit::CaillouSettings>());
    refit::guarded("SetVideoDataRecordAsset.ReadTextFileLines", [&] { tool.ReadTextFileLines(); });
    for (auto& r : tool.caillouSettings) {
        if (r->Name.size() > 3 * 4)
            __builtin_trap();
        if (r->videoIndex < 0 || r->videoIndex > 2)
            __builtin_trap();
    }
    return 0;
}
