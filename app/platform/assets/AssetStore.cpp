#include "platform/assets/AssetStore.h"

#include "platform/assets/TextResource.h"

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace refit {

namespace fs = std::filesystem;

namespace {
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
        throw AssetError(fmt::format("AssetStore::resolve(): \"{}\": an asset path must be "
                                     "relative to the assets folder",
                                     assetPath));
    fs::path normal = p.lexically_normal();
    if (normal.empty() || *normal.begin() == ".." || normal == ".")
        throw AssetError(fmt::format(
            "AssetStore::resolve(): \"{}\": the path leaves the assets folder", assetPath));
    fs::path full = root_ / normal;
    // A link inside assets/ must not lead outside it either.
    std::error_code ec;
    fs::path canonicalRoot = fs::weakly_canonical(root_, ec);
    fs::path canonicalFull = fs::weakly_canonical(full, ec);
    if (!ec) {
        auto rel = canonicalFull.lexically_relative(canonicalRoot);
        if (rel.empty() || *rel.begin() == "..")
            throw AssetError(fmt::format(
                "AssetStore::resolve(): \"{}\": the path leaves the assets folder", assetPath));
    }
    return full;
}

bool AssetStore::exists(std::string_view assetPath) const {
    try {
        return fs::is_regular_file(resolve(assetPath));
    } catch (const AssetError&) {
        return false;
    }
}

std::string AssetStore::readText(std::string_view assetPath) const {
    fs::path file = resolve(assetPath);
    std::ifstream in(file, std::ios::binary);
    if (!in || fs::is_directory(file))
        throw AssetError(
            fmt::format("AssetStore::readText(): {}: cannot open the file", assetPath));
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void AssetStore::writeTextAtomically(std::string_view assetPath, std::string_view text) const {
    writeFileAtomically(resolve(assetPath), text);
}

std::shared_ptr<Asset> AssetStore::load(std::string_view assetPath, std::type_index type) {
    std::string key = fs::path(assetPath).lexically_normal().generic_string();
    if (auto it = cache_.find(key); it != cache_.end())
        return it->second;
    std::shared_ptr<Asset> asset;
    auto& l = loaders();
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
            throw AssetError(
                fmt::format("AssetStore::load(): {}: no loader for this kind of asset", key));
    }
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
    if (auto it = cache_.find(key); it != cache_.end())
        cache_.erase(it);
}

void writeFileAtomically(const fs::path& file, std::string_view text) {
    fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::string pattern = (dir / ("." + file.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw AssetError(fmt::format("writeFileAtomically(): {}: cannot create a temporary file",
                                     file.string()));
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file private; an asset keeps the mode of the file it replaces, or gets
    // the usual one.
    struct stat existing {};
    mode_t mode = ::stat(file.c_str(), &existing) == 0 ? (existing.st_mode & 0777) : 0644;
    bool ok = written == text.size() && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(name.data(), file.c_str()) != 0) {
        std::remove(name.data());
        throw AssetError(fmt::format("writeFileAtomically(): {}: the write failed; the file is "
                                     "unchanged",
                                     file.string()));
    }
}

} // namespace refit
