#pragma once
// Writes records back to their files after a tool has changed them in memory, each file
// atomically and only when its contents differ. A record's language variants (records/fr/...)
// are written with it: they keep their own label and detail texts and take every other field
// from the record, so the languages stay in step. A failure stops the writing: the files before
// it are fully written, it and the ones after are as they were.

#include "authoring/ToolResult.h"

#include <functional>
#include <memory>
#include <vector>

namespace refit {
class AssetStore;
class CaillouSettings;
class SettingsAsset;
} // namespace refit

namespace refit::authoring {

// How one record reaches its file; saveSettings by default, replaceable in tests.
using RecordSaver = std::function<void(const SettingsAsset&, AssetStore&)>;

void writeChangedRecords(const std::vector<std::shared_ptr<CaillouSettings>>& records,
                         AssetStore& assets, ToolResult& result, const RecordSaver& save = {});

} // namespace refit::authoring
