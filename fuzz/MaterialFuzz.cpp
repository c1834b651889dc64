// Fuzzes the material file reader: any text gives a material or an AssetError naming the file and
// the location, never a crash or another exception. The text is read from a scratch assets
// folder, as the exhibit reads its materials.

#include "RegisterAll.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/render/Material.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    static const fs::path root = [] {
        refit::registerAll();
        refit::Log::instance().setEcho(false);
        fs::path r =
            fs::temp_directory_path() / ("refit-fuzz-material-" + std::to_string(::getpid()));
        fs::create_directories(r / "materials");
        return r;
    }();
    {
        std::ofstream out(root / "materials" / "fuzz.mat.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    refit::AssetStore store(root);
    try {
        store.load<refit::Material>("materials/fuzz.mat.json");
    } catch (const refit::AssetError&) {
    }
    return 0;
}
