/*
 * Loads assets by path and keeps one shared instance per normalised path, so different spellings
 * of a path meet in the same cache entry. A load picks a loader by type; the text loader here
 * reads through readText, which first swaps in the language's variant and then confines the path
 * to the root. Changing the language empties the cache and the string table, since both depend on
 * it. The free functions at the end do the file work: whole reads of regular files, and writes
 * that go through a temporary file and a rename.
 */
#include "platform/assets/AssetStore.h"

#include "platform/assets/TextResource.h"
#include "platform/core/Log.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace refit {

namespace fs = std::filesystem;

namespace {
// Built on first use, so a registration made while other globals are being initialised finds a
// ready map.
std::map<std::type_index, AssetStore::Loader>& loaders() {
    static std::map<std::type_index, AssetStore::Loader> l;
    return l;
}

std::map<std::string, AssetStore::FamilyLoader>& familyLoaders() {
    static std::map<std::string, AssetStore::FamilyLoader> l;
    return l;
}

std::shared_ptr<Asset> loadText(AssetStore& store, const std::string& path) {
    auto t = std::make_shared<TextResource>();
    t->text = store.readText(path);
    return t;
}

} // namespace

std::uint64_t Asset::freshVersion() {
    // Assets are made and changed on worker threads too.
    static std::atomic<std::uint64_t> last{0};
    // Relaxed order is enough because only the uniqueness of the number matters, not the order of
    // other memory. The first number is 1, so 0 is never handed out before the counter wraps.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

AssetStore::AssetStore(fs::path root) : root_(std::move(root)) {}

void AssetStore::registerLoader(std::type_index type, Loader loader) {
    loaders()[type] = std::move(loader);
}

void AssetStore::registerFamilyLoader(const std::string& family, FamilyLoader loader) {
    familyLoaders()[family] = std::move(loader);
}

fs::path AssetStore::resolve(std::string_view assetPath) const {
    fs::path p(assetPath);
    if (assetPath.empty() || p.is_absolute() || p.has_root_name() || p.has_root_directory())
        throw AssetError(fmt::format("\"{}\": an asset path must be "
                                     "relative to the assets folder",
                                     assetPath));
    // Normalising folds inner steps first: "a/../../x" becomes "../x", so looking at the first
    // component alone reveals an escape. "a/.." becomes ".", the root itself, which is no asset
    // and is refused too.
    fs::path normal = p.lexically_normal();
    if (normal.empty() || *normal.begin() == ".." || normal == ".")
        throw AssetError(fmt::format("\"{}\": the path leaves the assets folder", assetPath));
    fs::path full = root_ / normal;
    // A link inside assets/ must not lead outside it either.
    std::error_code ec;
    fs::path canonicalRoot = fs::weakly_canonical(root_, ec);
    fs::path canonicalFull = fs::weakly_canonical(full, ec);
    if (!ec) {
        // Compared component by component, not as text, so a sibling folder such as "assets2" does
        // not pass for something inside "assets".
        auto rel = canonicalFull.lexically_relative(canonicalRoot);
        if (rel.empty() || *rel.begin() == "..")
            throw AssetError(fmt::format("\"{}\": the path leaves the assets folder", assetPath));
    }
    return full;
}

bool AssetStore::exists(std::string_view assetPath) const {
    try {
        return fs::is_regular_file(resolve(assetPath));
    } catch (const AssetError&) {
        // A path that resolve refuses simply does not exist here, so callers can probe without
        // catching.
        return false;
    }
}

bool isLanguageTag(std::string_view language) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    while (i < language.size() && letter(language[i]))
        ++i;
    // The loop stopped at the first non-letter. For "pt-BR" i is 2, then the dash is skipped and B
    // and R are checked; "e", "fr-" and "engl" are refused.
    if (i < 2 || i > 3)
        return false;
    if (i == language.size())
        return true;
    if (language[i] != '-' || i + 1 == language.size() || language.size() > 16)
        return false;
    for (++i; i < language.size(); ++i)
        if (!letter(language[i]) && !digit(language[i]))
            return false;
    return true;
}

void AssetStore::setLanguage(std::string_view language) {
    if (!isLanguageTag(language))
        throw AssetError(
            fmt::format("\"{}\": not a language tag (expected \"en\", \"fr\"...)", language));
    if (language == language_)
        return;
    language_ = std::string(language);
    // Only the store's references go. Holders keep the instances they have, while the next load of
    // the same path reads the file for the new language.
    cache_.clear();
    strings_.clear();
    stringsLoaded_ = false;
    missingKeys_.clear();
}

std::string AssetStore::localized(std::string_view assetPath) const {
    fs::path p = fs::path(assetPath).lexically_normal();
    if (!p.has_filename())
        return std::string(assetPath);
    // With "fr", "records/piece_000.json" is tried as "records/fr/piece_000.json".
    std::string variant = (p.parent_path() / language_ / p.filename()).generic_string();
    return exists(variant) ? variant : std::string(assetPath);
}

std::string AssetStore::localText(std::string_view key) {
    if (!stringsLoaded_) {
        // Set before reading, so a missing or broken table is tried once per language and not
        // again for each key.
        stringsLoaded_ = true;
        std::string table = fmt::format("strings/{}.json", language_);
        if (exists(table)) {
            try {
                auto j = nlohmann::json::parse(readText(table));
                if (!j.is_object())
                    throw AssetError("expected an object of key and text pairs");
                for (auto& [k, v] : j.items())
                    if (v.is_string())
                        strings_[k] = v.get<std::string>();
                    else if (k != "$schema")
                        logWarning("{}: /{}: expected a text", table, k);
            } catch (const std::exception& e) {
                logWarning("{}: the string table cannot be read: {}", table, e.what());
            }
        }
    }
    if (auto it = strings_.find(key); it != strings_.end())
        return it->second;
    if (std::find(missingKeys_.begin(), missingKeys_.end(), key) == missingKeys_.end()) {
        missingKeys_.emplace_back(key);
        logWarning("strings/{}.json: no text for the key \"{}\"", language_, key);
    }
    // The key stands in for its text, so a gap in the table shows on screen instead of failing.
    return std::string(key);
}

std::string AssetStore::readText(std::string_view assetPath) const {
    fs::path file = resolve(localized(assetPath));
    return readRegularFile(file, fmt::format("{}", assetPath));
}

void AssetStore::writeTextAtomically(std::string_view assetPath, std::string_view text) const {
    // Resolved without the language step: the write goes to the path as given, even when a variant
    // exists that readText would choose.
    writeFileAtomically(resolve(assetPath), text);
}

std::shared_ptr<Asset> AssetStore::load(std::string_view assetPath, std::type_index type) {
    std::string key = fs::path(assetPath).lexically_normal().generic_string();
    if (auto it = cache_.find(key); it != cache_.end())
        return it->second;
    std::shared_ptr<Asset> asset;
    auto& l = loaders();
    // A loader registered for the exact type wins, even over the built-in text loader. It has to
    // return an asset or throw, as its result is used unchecked below; only family loaders may
    // answer with null to pass the request on.
    if (auto it = l.find(type); it != l.end()) {
        asset = it->second(*this, key);
    } else if (type == std::type_index(typeid(TextResource)) ||
               type == std::type_index(typeid(Asset))) {
        asset = loadText(*this, key);
    } else {
        for (auto& [family, loader] : familyLoaders())
            if ((asset = loader(*this, key, type)))
                break;
        if (!asset)
            throw AssetError(fmt::format("{}: no loader for this kind of asset", key));
    }
    // The asset carries the plain path, not that of the language variant it may have been read
    // from. Caching comes last, so a loader that throws leaves no entry and the next load tries
    // again.
    asset->setAssetPath(key);
    cache_.emplace(key, asset);
    return asset;
}

std::vector<std::string> AssetStore::loadedPaths() const {
    std::vector<std::string> paths;
    for (const auto& [path, asset] : cache_)
        paths.push_back(path);
    return paths;
}

void AssetStore::forget(std::string_view assetPath) {
    std::string key = fs::path(assetPath).lexically_normal().generic_string();
    // Holders of the dropped instance keep it, so until they let go it lives beside the one a
    // later load creates.
    if (auto it = cache_.find(key); it != cache_.end())
        cache_.erase(it);
}

std::vector<std::string> AssetStore::forgetUnused() {
    std::vector<std::string> dropped;
    // An asset can hold others (a material its textures, a record other records): once it goes,
    // they may have no holder left either, so passes repeat until one drops nothing.
    for (bool again = true; again;) {
        again = false;
        for (auto it = cache_.begin(); it != cache_.end();) {
            // A count of 1 is the cache's own reference. Say a material "m" alone holds a texture
            // "a": the first pass meets "a" with a count of 2 and keeps it, then drops "m"; the
            // second pass drops "a", and a third finds nothing.
            if (it->second.use_count() == 1 && !it->second->partsInUse()) {
                dropped.push_back(it->first);
                it = cache_.erase(it);
                again = true;
            } else {
                ++it;
            }
        }
    }
    // Paths gathered over several passes are not in order by themselves.
    std::sort(dropped.begin(), dropped.end());
    return dropped;
}

std::string readRegularFile(const fs::path& file, std::string_view label) {
    // Non-blocking, so that opening a pipe returns at once and is refused below.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw AssetError(fmt::format("{}: cannot open the file", label));
    struct stat st {};
    // The check is made on the open descriptor, not the path, so it concerns the very file that is
    // read below even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw AssetError(fmt::format("{}: cannot open the file: not a regular file", label));
    }
    if (st.st_size > MaxReadBytes) {
        ::close(fd);
        throw AssetError(
            fmt::format("{}: the file is larger than {} MB", label, MaxReadBytes / (1024 * 1024)));
    }
    std::string text;
    // Reserving before resizing leaves the spare bytes as capacity behind the text; resizing first
    // could allocate just the file's size.
    text.reserve(static_cast<std::size_t>(st.st_size) + ReadSpareBytes);
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended early, for instance because it shrank after its size was
        // taken. The length check below then throws, so no partial text is returned.
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done != text.size())
        throw AssetError(fmt::format("{}: the file could not be read whole", label));
    return text;
}

namespace {
// Temporary files are named ".<file>.<pid>.<random>"; one whose writer is gone was left by a
// killed run and is removed on the next write beside it.
void removeStaleIn(const fs::path& dir, const std::string& filename) {
    std::string prefix = "." + filename + ".";
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = ::readdir(d)) {
        std::string_view name(e->d_name);
        // The shortest name that can match adds 8 characters to the prefix: one digit, a dot and
        // the six that mkstemp fills in.
        if (name.size() <= prefix.size() + 7 || name.substr(0, prefix.size()) != prefix)
            continue;
        std::string_view rest = name.substr(prefix.size());
        std::size_t dot = rest.find('.');
        if (dot == 0 || dot == std::string_view::npos || rest.size() - dot - 1 != 6)
            continue;
        std::string_view digits = rest.substr(0, dot);
        // Nine digits reach at most 999999999, which fits a 32-bit pid, so the sum below cannot
        // overflow.
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        pid_t pid = 0;
        for (char c : digits)
            pid = pid * 10 + (c - '0');
        // Only a writer that is gone: a live one (ours or another user's) keeps its file.
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        ::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

// A rename is durable only once the folder that holds it is written out.
bool syncFolder(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
} // namespace

void removeStaleTemporaries(const fs::path& file) {
    // A bare file name has no parent path, and its folder is then the current one.
    removeStaleIn(file.parent_path().empty() ? fs::path(".") : file.parent_path(),
                  file.filename().string());
}

void writeFileAtomically(const fs::path& file, std::string_view text) {
    fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    if (!fs::is_directory(dir))
        throw AssetError(fmt::format("writeFileAtomically(): {}: the folder {} does not exist",
                                     file.string(), dir.string()));
    removeStaleIn(dir, file.filename().string());
    // The temporary file sits in the target's own folder because a rename cannot cross file
    // systems.
    std::string pattern =
        (dir / fmt::format(".{}.{}.XXXXXX", file.filename().string(), ::getpid())).string();
    // mkstemp writes the chosen name back into its argument, so it needs a writable buffer ending
    // in a null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw AssetError(fmt::format("writeFileAtomically(): {}: cannot create a temporary file",
                                     file.string()));
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file private; an asset keeps the mode of the file it replaces, or gets
    // the usual one.
    struct stat existing {};
    mode_t mode = ::stat(file.c_str(), &existing) == 0 ? (existing.st_mode & 0777) : 0644;
    // The data is synced before the rename; otherwise a power cut could leave the new name on a
    // file whose contents never reached the disk.
    bool ok = written == text.size() && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // The close stands first so that it runs even after a failure.
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(name.data(), file.c_str()) != 0) {
        std::remove(name.data());
        throw AssetError(fmt::format("writeFileAtomically(): {}: the write failed; the file is "
                                     "unchanged",
                                     file.string()));
    }
    // By now the new text is in place, so this error, unlike those above, does not mean the old
    // file survived.
    if (!syncFolder(dir))
        throw AssetError(fmt::format("writeFileAtomically(): {}: written, but its folder could "
                                     "not be synced to the disk",
                                     file.string()));
}

} // namespace refit
