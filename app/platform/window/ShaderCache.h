#pragma once
// Mesa keeps the shader programs it compiled in a folder on disk, so that the next start loads
// them instead of compiling again: on the software rasterizer the first frame takes about twice
// as long without it. Its folder is under the user's cache folder; a kiosk whose home cannot be
// written (read-only, or wiped at every boot) would compile everything at every start, and Mesa
// says so on stderr. Then the host gives Mesa a folder of its own.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace refit {

// Reads an environment variable: nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The folder to give Mesa (as MESA_SHADER_CACHE_DIR) when the one it would use cannot be made
// or written: `refit-shader-cache-<uid>` in the first of `bases` where it can be made for this
// user alone (mode 0700; a folder already there counts only when it is ours, not a link and
// closed to others). Empty when Mesa's own folder is fine, when the environment already chooses
// a folder or switches the cache off, or when no base will do. Mesa's folder is
// $XDG_CACHE_HOME/mesa_shader_cache when that is set (none when it is empty), else
// `home`/.cache/mesa_shader_cache.
std::optional<std::filesystem::path>
shaderCacheFallback(const EnvironmentLookup& variable, const std::filesystem::path& home,
                    const std::vector<std::filesystem::path>& bases);

// Sets MESA_SHADER_CACHE_DIR to shaderCacheFallback's folder (bases /var/tmp, which outlives a
// reboot, then /tmp) when there is one, for this process's environment and the user's home.
// Returns the folder set. Call before other threads start and before the first GL context.
std::optional<std::filesystem::path> keepShaderCacheWritable();

} // namespace refit
