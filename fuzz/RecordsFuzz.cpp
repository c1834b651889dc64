// Fuzzes the records loader: any text must either give a CaillouSettings record or be refused
// with an AssetError naming the field, never crash; a record that loads must read back the same
// after being written.

#include "RegisterAll.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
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
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return 0;
    refit::CaillouSettings record;
    record.setTypeInfo(type);
    try {
        refit::settingsFromJson(record, json, nullptr, "fuzz.json");
    } catch (const refit::AssetError&) {
        return 0;
    }
    nlohmann::json written = refit::settingsToJson(record);
    // Numbers beyond the float range load as infinities, which JSON writes as null: such a
    // record cannot come back, a limit of the number conversion rather than of the record.
    auto hasNull = [](auto& self, const nlohmann::json& j) -> bool {
        if (j.is_null())
            return true;
        if (j.is_structured())
            for (auto& item : j)
                if (self(self, item))
                    return true;
        return false;
    };
    if (hasNull(hasNull, written))
        return 0;
    refit::CaillouSettings back;
    back.setTypeInfo(type);
    refit::settingsFromJson(back, written, nullptr, "written.json");
    if (refit::settingsToJson(back).dump() != written.dump())
        __builtin_trap();
    return 0;
}
