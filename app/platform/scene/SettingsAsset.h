#pragma once
// Settings records: reflected data assets authored with the project ({"type": "Name", fields...}
// in a JSON file under assets/), shared by every component that refers to the same file. The
// asset store loads them through the record loader, which registering any record type installs.

#include "platform/assets/Asset.h"
#include "platform/scene/Reflection.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace refit {

class AssetStore;

class SettingsAsset : public Asset, public Reflected {
    REFIT_TYPE(SettingsAsset, void)
public:
    SettingsAsset() = default;
};

// The record as the JSON of its file: "type" and every settable field.
nlohmann::json settingsToJson(const SettingsAsset& record);
// Sets fields from the JSON of a file (unknown and read-only keys refused, declaration order);
// throws AssetError naming the file and the field.
void settingsFromJson(SettingsAsset& record, const nlohmann::json& json, AssetStore* assets,
                      const std::string& label);
// Writes the record back to its asset file, atomically.
void saveSettings(const SettingsAsset& record, AssetStore& assets);

} // namespace refit
