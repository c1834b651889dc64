#include "platform/scene/SettingsAsset.h"

#include "platform/assets/AssetStore.h"
#include "platform/scene/FieldLoader.h"
#include "platform/scene/JsonChecks.h"
#include "platform/scene/JsonText.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace refit {

namespace {

AssetError recordError(const std::string& label, const JsonFailure& f) {
    return AssetError(fmt::format("{}: {}: {}", label, f.where, f.what));
}

// The record loader: the file's "type" names a registered record type of the wanted kind.
std::shared_ptr<Asset> loadRecord(AssetStore& store, const std::string& path,
                                  std::type_index wantedType) {
    const TypeInfo* wanted = TypeRegistry::instance().find(wantedType);
    const TypeInfo* records = TypeRegistry::instance().find(typeid(SettingsAsset));
    if (!wanted || !records || !wanted->isA(*records))
        return nullptr;
    std::string text = store.readText(path);
    nlohmann::json j;
    try {
        j = parseJsonText(text);
    } catch (const JsonTextError& e) {
        throw AssetError(fmt::format("{}: {}", path, e.what()));
    }
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
        throw AssetError(fmt::format("{}: /type: expected the record's type name", path));
    const TypeInfo* type = TypeRegistry::instance().find(j["type"].get<std::string>());
    if (!type || !type->create || !type->isA(*wanted))
        throw AssetError(fmt::format("{}: /type: expected {}, found \"{}\"", path, wanted->name,
                                     j["type"].get<std::string>()));
    std::unique_ptr<Reflected> made = type->create();
    auto* record = dynamic_cast<SettingsAsset*>(made.get());
    if (!record)
        throw AssetError(fmt::format("{}: {} is not a settings record", path, type->name));
    made.release();
    std::shared_ptr<SettingsAsset> shared(record);
    shared->setTypeInfo(type);
    settingsFromJson(*shared, j, &store, path);
    return shared;
}

} // namespace

// Registering any record type registers this base with it, so the asset store can load records
// from the moment the first record type is known.
void SettingsAsset::bind(TypeBuilder<SettingsAsset>&) {
    AssetStore::registerFamilyLoader("settings records", loadRecord);
}

nlohmann::json settingsToJson(const SettingsAsset& record) {
    nlohmann::json j = nlohmann::json::object();
    // A record file names its schema (written by `refit schema` into assets/schemas/), so an
    // editor checks and completes it; the path is relative to the file's own folder.
    if (const std::string& path = record.assetPath(); !path.empty()) {
        std::string up;
        for (char c : path)
            if (c == '/')
                up += "../";
        j["$schema"] = up + "schemas/record.schema.json";
    }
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
    try {
        applyFields(record, *record.typeInfo(), json, "", context, {"type", "$schema"});
    } catch (const JsonFailure& f) {
        throw recordError(label, f);
    }
}

void saveSettings(const SettingsAsset& record, AssetStore& assets) {
    if (record.assetPath().empty())
        throw AssetError("saveSettings(): the record has no asset file");
    std::string text = settingsToJson(record).dump(2) + "\n";
    // A file its own loader would refuse (a number that is not finite became null, say) stops
    // the exhibit from starting: read it back into a fresh record first, and write only if that
    // works.
    const TypeInfo* type = record.typeInfo();
    std::unique_ptr<Reflected> fresh = type && type->create ? type->create() : nullptr;
    auto* check = dynamic_cast<SettingsAsset*>(fresh.get());
    if (!check)
        throw AssetError(fmt::format("saveSettings(): {}: the record's type cannot be made",
                                     record.assetPath()));
    check->setTypeInfo(type);
    try {
        settingsFromJson(*check, parseJsonText(text), &assets, record.assetPath());
    } catch (const std::exception& e) {
        throw AssetError(fmt::format("saveSettings(): {}: not written, the file would not load "
                                     "again: {}",
                                     record.assetPath(), e.what()));
    }
    assets.writeTextAtomically(record.assetPath(), text);
}

} // namespace refit
