// The shipped content in both of the exhibit's languages: every text a scene names by key has a
// text in each string table, so no visitor ever reads a bare key.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path Assets = REFIT_ASSETS_DIR;
const char* const Languages[] = {"en", "fr"};

// Parsing runs with exceptions off, so malformed text gives a discarded value instead of a throw.
// Such a value is not an object, which is what the table check in the test asserts on.
json readJson(const fs::path& file) {
    std::ifstream in(file);
    EXPECT_TRUE(in) << file;
    return json::parse(in, nullptr, false);
}

// Every "@string:key" in a JSON document, with where it stands.
void collectKeys(const json& v, const std::string& at, std::map<std::string, std::string>& keys) {
    // The path grows by one segment per level, so a hit reads like
    // "scenes/x.json/objects/0/components/1/text". Numbers, booleans and nulls match no branch and
    // end the descent.
    if (v.is_object()) {
        for (auto& [k, child] : v.items())
            collectKeys(child, at + "/" + k, keys);
    } else if (v.is_array()) {
        for (std::size_t i = 0; i < v.size(); ++i)
            collectKeys(v[i], at + "/" + std::to_string(i), keys);
    } else if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        // The prefix is eight characters long, so "@string:title" is stored as "title". Since
        // emplace does not overwrite, a key used several times keeps the first place it was met.
        if (s.starts_with("@string:"))
            keys.emplace(s.substr(8), at);
    }
}

TEST(LanguageContent, TheTablesAgreeAndHoldEveryKeyTheScenesName) {
    std::map<std::string, std::set<std::string>> tables;
    for (const char* language : Languages) {
        fs::path file = Assets / "strings" / (std::string(language) + ".json");
        json table = readJson(file);
        ASSERT_TRUE(table.is_object()) << file << " is not a JSON object";
        for (auto& [key, text] : table.items()) {
            EXPECT_TRUE(text.is_string() && !text.get<std::string>().empty())
                << file << ": " << key << " has no text";
            tables[language].insert(key);
        }
    }
    // Comparing whole sets catches a key missing from either table, including one that no scene
    // uses.
    EXPECT_EQ(tables["en"], tables["fr"]) << "the tables name different keys";

    std::map<std::string, std::string> used;
    for (auto& e : fs::directory_iterator(Assets / "scenes"))
        if (e.path().extension() == ".json")
            collectKeys(readJson(e.path()), "scenes/" + e.path().filename().string(), used);
    // With no keys collected the loop below would check nothing and pass, so an empty result is a
    // failure in itself.
    EXPECT_FALSE(used.empty()) << "no scene names a string-table key";
    for (auto& [key, where] : used)
        for (const char* language : Languages)
            EXPECT_TRUE(tables[language].count(key))
                << where << ": the key \"" << key << "\" is missing from strings/" << language
                << ".json";
}

} // namespace
