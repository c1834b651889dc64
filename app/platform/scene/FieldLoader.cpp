#include "platform/scene/FieldLoader.h"

#include "platform/assets/AssetStore.h"
#include "platform/scene/JsonChecks.h"
#include "platform/scene/JsonText.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>

namespace refit {

void applyFields(Reflected& target, const TypeInfo& type, const nlohmann::json& data,
                 const std::string& where, const ResolveContext& context,
                 std::initializer_list<const char*> skip) {
    auto skipped = [&](const std::string& key) {
        return std::any_of(skip.begin(), skip.end(), [&](const char* s) { return key == s; });
    };
    if (!data.is_object())
        failAt(where, fmt::format("expected the fields of {} as an object", type.name));
    for (auto it = data.begin(); it != data.end(); ++it) {
        const std::string& key = it.key();
        if (skipped(key))
            continue;
        const FieldInfo* f = type.findField(key);
        if (!f)
            failAt(where + "/" + keyExcerpt(key),
                   fmt::format("unknown field {} of {}", quotedExcerpt(key), type.name));
        if (!f->set)
            failAt(where + "/" + key,
                   fmt::format("the field \"{}\" of {} is read-only", key, type.name));
    }
    for (const FieldInfo* f : type.allFields()) {
        if (skipped(f->name))
            continue;
        auto it = data.find(f->name);
        if (it == data.end())
            continue;
        try {
            // A text naming a string-table key is the visitor's language's text for it.
            if (f->kind == ValueKind::String && context.assets && it->is_string()) {
                const std::string& text = it->get_ref<const std::string&>();
                if (text.starts_with(AssetStore::StringKeyPrefix)) {
                    f->set(target,
                           Value(context.assets->localText(
                               std::string_view(text).substr(AssetStore::StringKeyPrefix.size()))),
                           &context);
                    continue;
                }
            }
            f->set(target, valueFromJson(*it), &context);
        } catch (const std::exception& e) {
            failAt(where + "/" + f->name, e.what());
        }
    }
}

} // namespace refit
