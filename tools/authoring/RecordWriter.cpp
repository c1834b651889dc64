#include "authoring/RecordWriter.h"

#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/scene/JsonText.h"
#include "records/CaillouSettings.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <set>

namespace refit::authoring {

void writeChangedRecords(const std::vector<std::shared_ptr<CaillouSettings>>& records,
                         AssetStore& assets, ToolResult& result, const RecordSaver& save) {
    std::set<const CaillouSettings*> seen;
    for (auto& record : records) {
        if (!record || !seen.insert(record.get()).second)
            continue;
        const std::string& path = record->assetPath();
        nlohmann::json now = settingsToJson(*record);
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
                save(*record, assets);
            else
                saveSettings(*record, assets);
        } catch (const std::exception& e) {
            result.ok = false;
            result.error =
                fmt::format("{}: not written, and no record after it: {}", path, e.what());
            logError(result.error);
            return;
        }
        result.written.push_back(path);
    }
}

} // namespace refit::authoring
