// Fuzzes the records loader: any text must either give a CaillouSettings record or be refused
// with an error naming the place, never crash; a record that loads must read back the same after
// being written (numbers beyond float range are refused, so nothing loads as an infinity).

#include "RegisterAll.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/scene/JsonText.h"
#include "platform/scene/SettingsAsset.h"
#include "records/CaillouSettings.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const refit::TypeInfo* type = [] {
        refit::registerAll();
        refit::Log::instance().setEcho(false);
        return &refit::TypeRegistry::instance().get<refit::CaillouSettings>();
    }();
    refit::Log::instance().clear();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    nlohmann::json json;
    try {
        json = refit::parseJsonText(text);
    } catch (const refit::JsonTextError&) {
        return 0;
    }
    if (!json.is_object())
        return 0;
    refit::CaillouSettings record;
    record.setTypeInfo(type);
    try {
        refit::settingsFromJson(record, json, nullptr, "fuzz.json");
    } catch (const refit::AssetError&) {
        return 0;
    }
    nlohmann::json written = refit::settingsToJson(record);
    refit::CaillouSettings back;
    back.setTypeInfo(type);
    refit::settingsFromJson(back, written, nullptr, "written.json");
    if (refit::settingsToJson(back).dump() != written.dump())
        __builtin_trap();
    return 0;
}
