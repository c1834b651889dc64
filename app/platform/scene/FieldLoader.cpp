#include "platform/scene/FieldLoader.h"

#include "platform/assets/AssetStore.h"
#include "platform/scene/JsonChecks.h"
#include "platform/scene/JsonText.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>

namespace refit {

namespace {
// Whether a value holds, at any depth, a text naming a string-table key.
bool namesStringKey(const nlohmann::json& v) {
    if (v.is_string())
        return v.get_ref<const std::string&>().starts_with(AssetStore::StringKeyPrefix);
    if (v.is_array() || v.is_object())
        return std::any_of(v.begin(), v.end(),
                           [](const nlohmann::json& e) { return namesStringKey(e); });
    return false;
}

// The value with every text naming a key replaced by the key's text in the language.
nlohmann::json withStringKeysResolved(const nlohmann::json& v, AssetStore& assets) {
    if (v.is_string()) {
        const std::string& text = v.get_ref<const std::string&>();
        if (text.starts_with(AssetStore::StringKeyPrefix))
            return assets.localText(
                std::string_view(text).substr(AssetStore::StringKeyPrefix.size()));
        return v;
    }
    if (!v.is_array() && !v.is_object())
        return v;
    nlohmann::json out = v;
    for (auto it = out.begin(); it != out.end(); ++it)
        *it = withStringKeysResolved(*it, assets);
    return out;
}
} // namespace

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
            // Texts inside records and lists ("informations": [{"year": "@string:..."}]) name
            // keys as plain text fields do.
            if (context.assets && !it->is_string() && namesStringKey(*it)) {
                f->set(target, valueFromJson(withStringKeysResolved(*it, *context.assets)),
                       &context);
                continue;
            }
            f->set(target, valueFromJson(*it), &context);
        } catch (const std::exception& e) {
            failAt(where + "/" + f->name, e.what());
        }
    }
}

} // namespace refit
