/*
 * Converts settings records to JSON and back by walking the field list of their runtime type, and
 * saves them to their asset file. Writing and reading both skip fields without a setter, so what
 * is saved can be loaded again under the same names. Loading goes over the JSON twice, first to
 * reject unknown keys and then to set the fields.
 */
#include "platform/assets/SettingsAsset.h"

#include "platform/assets/AssetStore.h"

#include <fmt/format.h>

namespace refit {

void SettingsAsset::bind(TypeBuilder<SettingsAsset>&) {}

nlohmann::json settingsToJson(const SettingsAsset& record) {
    nlohmann::json j = nlohmann::json::object();
    j["type"] = record.typeInfo() ? record.typeInfo()->name : "SettingsAsset";
    if (record.typeInfo())
        for (const FieldInfo* f : record.typeInfo()->allFields())
            if (f->set)
                j[f->name] = valueToJson(f->get(record));
    return j;
}

void settingsFromJson(SettingsAsset& record, const nlohmann::json& json, AssetStore* assets,
                      const std::string& label) {
    ResolveContext context;
    context.assets = assets;
    // This pass finishes before the first field is set, so a misspelt key throws while the record
    // is still unchanged.
    for (auto& [key, value] : json.items()) {
        const FieldInfo* f = key == "type" ? nullptr : record.typeInfo()->findField(key);
        if (key != "type" && (!f || !f->set))
            throw AssetError(fmt::format("AssetStore::load(): {}: /{}: unknown field \"{}\" of {}",
                                         label, key, key, record.typeInfo()->name));
    }
    // Declaration order, as for components in scene files.
    for (const FieldInfo* f : record.typeInfo()->allFields()) {
        auto it = json.find(f->name);
        // A field left out of the JSON keeps the value the record already has.
        if (it == json.end() || !f->set)
            continue;
        try {
            // If this throws, the fields set in earlier rounds keep their new values.
            f->set(record, valueFromJson(*it), &context);
        } catch (const std::exception& e) {
            throw AssetError(
                fmt::format("AssetStore::load(): {}: /{}: {}", label, f->name, e.what()));
        }
    }
}

void saveSettings(const SettingsAsset& record, AssetStore& assets) {
    if (record.assetPath().empty())
        throw AssetError("saveSettings(): the record has no asset file");
    assets.writeTextAtomically(record.assetPath(), settingsToJson(record).dump(2) + "\n");
}

} // namespace refit
