#pragma once
// The assets folder: resolves asset paths (inside assets/ only), reads files, and loads shared
// asset instances by type through loaders that the platform modules register. Authoring tools
// write asset files atomically through writeTextAtomically.
//
// The visitor's language is the store's too: a file read for a language that has its own variant
// of it (records/fr/piece_000.json beside records/piece_000.json) is read from the variant, and
// string-table keys resolve through assets/strings/<language>.json. Components never see this.

#include "platform/assets/Asset.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace refit {

class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AssetStore {
public:
    using Loader = std::function<std::shared_ptr<Asset>(AssetStore&, const std::string& assetPath)>;

    explicit AssetStore(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    // The file of an asset path. Throws AssetError for a path that is absolute or leaves the
    // assets folder ("../x", "a/../../x", a link pointing outside).
    std::filesystem::path resolve(std::string_view assetPath) const;
    bool exists(std::string_view assetPath) const;
    // Throws AssetError naming the path when the file is missing or unreadable.
    std::string readText(std::string_view assetPath) const;
    // Writes the whole file or nothing: a temporary file beside it, then a rename.
    void writeTextAtomically(std::string_view assetPath, std::string_view text) const;

    // The shared instance of the asset at this path, loaded on first use. Throws AssetError.
    std::shared_ptr<Asset> load(std::string_view assetPath, std::type_index type);
    template <class T>
    std::shared_ptr<T> load(std::string_view assetPath) {
        return std::dynamic_pointer_cast<T>(load(assetPath, typeid(T)));
    }
    // The language assets are read for ("en" unless set). Throws AssetError for a name that is
    // not a language tag (two or three letters, then optional "-" and letters or digits), which
    // keeps it out of paths. Changing it drops cached instances and the string table.
    void setLanguage(std::string_view language);
    const std::string& language() const { return language_; }
    // The asset path to read for the language: "dir/<language>/file" when that file exists,
    // otherwise the path as given.
    std::string localized(std::string_view assetPath) const;
    // The text of a string-table key in strings/<language>.json. A key that is missing there (or
    // a table that is missing or broken) gives the key itself, with a warning logged once.
    std::string localText(std::string_view key);
    // Scene data names a string-table key this way: "@string:attract.title".
    static constexpr std::string_view StringKeyPrefix = "@string:";

    // Drops the cached instance (the next load reads the file again).
    void forget(std::string_view assetPath);
    // Drops every cached instance that only the store holds (and none of whose parts is held
    // elsewhere), then those that only the dropped ones held, and so on: their memory goes now,
    // their device copies at the renderer's next collection, and a later load reads the file
    // again. Returns the paths dropped, in path order. World runs it after a scene load has
    // replaced the loaded scenes.
    std::vector<std::string> forgetUnused();
    // The asset paths loaded so far, in path order.
    std::vector<std::string> loadedPaths() const;

    // Loaders, process-wide, by asset type; registering again replaces the loader.
    static void registerLoader(std::type_index type, Loader loader);
    // A loader for a family of types rather than one (the settings records), asked for a type
    // that has no loader of its own; it returns nullptr for a type outside its family.
    // Registering a family again replaces its loader.
    using FamilyLoader = std::function<std::shared_ptr<Asset>(
        AssetStore&, const std::string& assetPath, std::type_index type)>;
    static void registerFamilyLoader(const std::string& family, FamilyLoader loader);

private:
    std::filesystem::path root_;
    std::map<std::string, std::shared_ptr<Asset>, std::less<>> cache_;
    std::string language_ = "en";
    bool stringsLoaded_ = false;
    std::map<std::string, std::string, std::less<>> strings_;
    std::vector<std::string> missingKeys_;
};

// True for a language tag the store accepts ("en", "fr", "pt-BR").
bool isLanguageTag(std::string_view language);

// Writes text to a file atomically: a temporary file in the same folder, synced, renamed over the
// file, then the folder synced. Temporaries that a killed writer left beside the file are removed
// first. Throws AssetError when the folder is missing or the write fails (the file is unchanged).
void writeFileAtomically(const std::filesystem::path& file, std::string_view text);

// Removes the temporary files that killed writers of this file left beside it (writeFileAtomically
// does so before each write; a tool that finds a file unchanged calls it too).
void removeStaleTemporaries(const std::filesystem::path& file);

// Files larger than this are refused when read whole.
inline constexpr long MaxReadBytes = 256L * 1024 * 1024;

// Spare room after the text readRegularFile returns (its capacity() is at least size() plus
// this): a SIMD JSON parser reads that far past the end, and can then read the text in place
// instead of a copy (the specimen's 8 MB).
inline constexpr std::size_t ReadSpareBytes = 64;

// The whole text of a regular file. Folders, pipes and devices are refused without blocking.
// Throws AssetError: "<label>: cannot open the file[: not a regular file]".
std::string readRegularFile(const std::filesystem::path& file, std::string_view label);

} // namespace refit
