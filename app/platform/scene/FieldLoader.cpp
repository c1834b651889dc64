#include "platform/scene/FieldLoader.h"

#include "platform/assets/AssetStore.h"
#include "platform/scene/JsonChecks.h"
#include "platform/scene/JsonText.h"
#include "platform/scene/detail/JsonDom.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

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

namespace detail {

namespace {
// Every text inside a list or record that names a string-table key becomes the key's text.
void resolveStringKeys(Value& v, AssetStore& assets) {
    if (auto* text = std::get_if<std::string>(&v.data)) {
        if (text->starts_with(AssetStore::StringKeyPrefix))
            v = Value(assets.localText(
                std::string_view(*text).substr(AssetStore::StringKeyPrefix.size())));
    } else if (auto* list = std::get_if<ValueList>(&v.data)) {
        for (Value& item : *list)
            resolveStringKeys(item, assets);
    } else if (auto* map = std::get_if<ValueMap>(&v.data)) {
        for (auto& [key, item] : *map)
            resolveStringKeys(item, assets);
    }
}
} // namespace

void applyFieldsFromDom(Reflected& target, const TypeInfo& type, simdjson::dom::object data,
                        const ResolveContext& context,
                        std::initializer_list<std::string_view> skip) {
    auto skipped = [&](std::string_view key) {
        return std::find(skip.begin(), skip.end(), key) != skip.end();
    };
    // The keys the fields take, each with its last value; a refused key fails the whole entry
    // before any field is set, and of several the first in key order, as the tree reads them.
    // Its buffer is reused from call to call; a setter that loads another scene while this
    // one runs takes a fresh one.
    using Given = std::vector<std::pair<std::string_view, simdjson::dom::element>>;
    thread_local Given spare;
    Given given = std::move(spare);
    given.clear();
    std::string_view refused;
    bool anyRefused = false;
    for (simdjson::dom::key_value_pair field : data) {
        if (skipped(field.key))
            continue;
        const FieldInfo* f = type.findField(field.key);
        if (!f || !f->set) {
            if (!anyRefused || field.key < refused)
                refused = field.key;
            anyRefused = true;
            continue;
        }
        auto same =
            std::find_if(given.begin(), given.end(), [&](auto& g) { return g.first == field.key; });
        if (same != given.end())
            same->second = field.value;
        else
            given.emplace_back(field.key, field.value);
    }
    if (anyRefused) {
        std::string key(refused);
        if (!type.findField(key))
            failAt("/" + keyExcerpt(key),
                   fmt::format("unknown field {} of {}", quotedExcerpt(key), type.name));
        failAt("/" + key, fmt::format("the field \"{}\" of {} is read-only", key, type.name));
    }
    if (given.empty()) {
        spare = std::move(given);
        return;
    }
    // Base fields first, then each type's own, in declaration order.
    const TypeInfo* chain[32];
    std::size_t depth = 0;
    for (const TypeInfo* t = &type; t && depth < std::size(chain); t = t->base)
        chain[depth++] = t;
    for (std::size_t level = depth; level-- > 0;) {
        for (const FieldInfo& f : chain[level]->fields) {
            if (skipped(f.name))
                continue;
            auto it = std::find_if(given.begin(), given.end(),
                                   [&](auto& g) { return g.first == f.name; });
            if (it == given.end())
                continue;
            try {
                simdjson::dom::element v = it->second;
                std::string_view text;
                if (f.kind == ValueKind::String && context.assets && !v.get_string().get(text) &&
                    text.starts_with(AssetStore::StringKeyPrefix)) {
                    f.set(target,
                          Value(context.assets->localText(
                              text.substr(AssetStore::StringKeyPrefix.size()))),
                          &context);
                    continue;
                }
                Value value = valueFromDom(v);
                // Texts inside records and lists name keys as plain text fields do.
                if (context.assets && !v.is_string())
                    resolveStringKeys(value, *context.assets);
                f.set(target, value, &context);
            } catch (const std::exception& e) {
                failAt("/" + f.name, e.what());
            }
        }
    }
    spare = std::move(given);
}

} // namespace detail

} // namespace refit
