/*
 * Writes records and their language variants to their files where the contents differ. For each
 * record the variants are found on disk, loaded and given the record's values in memory; only when
 * all of them are ready does the writing of that record's files begin. An error in either stage
 * ends the whole call and is left in the result.
 */
#include "authoring/RecordWriter.h"

#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/scene/JsonText.h"
#include "records/CaillouSettings.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <set>

namespace refit::authoring {

namespace {

// What a record's language variant says in its own words; every other field is the record's.
bool variantsOwnField(const std::string& name) {
    // Compared with the reflected field names. A further field that is translated per language
    // must be added here, or the copying in writeChangedRecords replaces its translation with the
    // record's text.
    return name == "labelText" || name == "detailText";
}

// The language variants of the record's file that exist: records/fr/piece_000.json beside
// records/piece_000.json.
std::vector<std::string> variantsOf(const std::string& path, AssetStore& assets) {
    std::filesystem::path p(path);
    std::vector<std::string> found;
    std::error_code ec;
    // With an error code, a folder that is missing or cannot be read yields no variants instead of
    // an exception.
    std::filesystem::directory_iterator dir(assets.resolve(p.parent_path().generic_string()), ec);
    for (; !ec && dir != std::filesystem::directory_iterator(); dir.increment(ec)) {
        std::string language = dir->path().filename().string();
        // For records/piece_000.json and the entry "fr" this gives records/fr/piece_000.json.
        std::string variant = (p.parent_path() / language / p.filename()).generic_string();
        if (dir->is_directory(ec) && isLanguageTag(language) && assets.exists(variant))
            found.push_back(variant);
    }
    // Directory order is unspecified; sorting keeps the order of writing, and so of the result's
    // lists, the same from run to run.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

void writeChangedRecords(const std::vector<std::shared_ptr<CaillouSettings>>& records,
                         AssetStore& assets, ToolResult& result, const RecordSaver& save) {
    std::set<const CaillouSettings*> seen;
    for (auto& record : records) {
        // Records are told apart by address, so one that several components share is handled at
        // its first place in the list.
        if (!record || !seen.insert(record.get()).second)
            continue;
        // The record first, then its language variants with its new values.
        std::vector<std::shared_ptr<SettingsAsset>> files{record};
        try {
            for (const std::string& variant : variantsOf(record->assetPath(), assets)) {
                auto v = std::dynamic_pointer_cast<SettingsAsset>(
                    assets.load(variant, typeid(CaillouSettings)));
                // The fields copied below are those of the record's type, and their setters are
                // applied to the variant, so both must have the same type.
                if (!v || v->typeInfo() != record->typeInfo())
                    throw AssetError(fmt::format("{}: not a record of the same type", variant));
                for (const FieldInfo* f : record->typeInfo()->allFields())
                    if (f->set && !f->isStatic && !variantsOwnField(f->name))
                        f->set(*v, f->get(*record), nullptr);
                files.push_back(v);
            }
        } catch (const std::exception& e) {
            // Nothing of this record has reached a file yet, as its variants are all prepared
            // before the first write. Records earlier in the list keep what was written.
            result.ok = false;
            result.error = fmt::format("{}: a language variant cannot be read, no record written "
                                       "from here on: {}",
                                       record->assetPath(), e.what());
            logError(result.error);
            return;
        }
        for (auto& file : files) {
            const std::string& path = file->assetPath();
            // Parsed values are compared, not text, so a file that differs only in spacing or key
            // order counts as unchanged.
            nlohmann::json now = settingsToJson(*file);
            try {
                if (parseJsonText(assets.readText(path)) == now) {
                    // Nothing to write, but what a killed run left beside it goes.
                    removeStaleTemporaries(assets.resolve(path));
                    result.unchanged.push_back(path);
                    continue;
                }
            } catch (const std::exception&) {
                // Unreadable or not JSON: write it.
            }
            try {
                if (save)
                    save(*file, assets);
                else
                    saveSettings(*file, assets);
            } catch (const std::exception& e) {
                // A record may by now be written while a variant of it is not. A later call can
                // catch up, since it compares each file with its own contents again.
                result.ok = false;
                result.error =
                    fmt::format("{}: not written, and no record after it: {}", path, e.what());
                logError(result.error);
                return;
            }
            result.written.push_back(path);
        }
    }
}

} // namespace refit::authoring
