/*
 * Finds a world's shaders by name. The public calls scan the shaders folder first if that has not
 * happened yet, and afterwards work on the map alone.
 */
#include "platform/render/ShaderLibrary.h"

#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/render/Shader.h"

#include <algorithm>
#include <filesystem>

namespace refit {

namespace fs = std::filesystem;

void ShaderLibrary::scan() {
    // Set before the work, so that a missing folder or a broken file is not tried again on each
    // lookup.
    scanned_ = true;
    fs::path dir = world_.assets().root() / "shaders";
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return;
    std::vector<std::string> paths;
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".glsl")
            paths.push_back(fs::relative(it->path(), world_.assets().root()).generic_string());
    // Directory order is unspecified. Sorting makes the outcome repeatable when two files declare
    // one name: try_emplace keeps the first path.
    std::sort(paths.begin(), paths.end());
    for (auto& path : paths) {
        try {
            auto shader = world_.assets().load<Shader>(path);
            if (shader)
                shaders_.try_emplace(shader->name(), shader);
        } catch (const std::exception& e) {
            logError(e.what());
        }
    }
}

std::shared_ptr<Shader> ShaderLibrary::find(std::string_view name) {
    if (!scanned_)
        scan();
    auto it = shaders_.find(name);
    return it == shaders_.end() ? nullptr : it->second;
}

void ShaderLibrary::add(std::shared_ptr<Shader> shader) {
    if (!scanned_)
        scan();
    // std::move is only a cast here, so name() is still read before the assignment empties the
    // pointer.
    if (shader)
        shaders_[shader->name()] = std::move(shader);
}

std::vector<std::string> ShaderLibrary::names() {
    if (!scanned_)
        scan();
    std::vector<std::string> out;
    for (auto& [n, s] : shaders_)
        out.push_back(n);
    return out;
}

} // namespace refit
