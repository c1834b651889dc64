#include "platform/window/ShaderCache.h"

#include <fmt/format.h>

#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace refit {

namespace fs = std::filesystem;

namespace {

// Whether files can be made in the folder: tried, since permission bits say nothing for root
// and nothing of a file system mounted read-only.
bool writableFolder(const fs::path& folder) {
    struct stat s {};
    if (stat(folder.c_str(), &s) != 0 || !S_ISDIR(s.st_mode))
        return false;
    fs::path probe = folder / fmt::format(".refit-probe-{}", getpid());
    int fd = open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

// Mesa makes its folder and, when missing, the cache folder it sits in, nothing above: made
// here the same way, then tried.
bool mesaCanUse(const fs::path& folder) {
    fs::path cache = folder.parent_path();
    mkdir(cache.c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    return writableFolder(folder);
}

// Ours alone: made with mode 0700, or already there as a folder (not a link) of this user that
// nobody else can write to, since Mesa runs what it reads from there.
bool ownFolder(const fs::path& folder) {
    if (mkdir(folder.c_str(), 0700) == 0)
        return true;
    struct stat s {};
    return lstat(folder.c_str(), &s) == 0 && S_ISDIR(s.st_mode) && s.st_uid == getuid() &&
           (s.st_mode & 077) == 0 && writableFolder(folder);
}

} // namespace

std::optional<fs::path> shaderCacheFallback(const EnvironmentLookup& variable, const fs::path& home,
                                            const std::vector<fs::path>& bases) {
    // The operator's choice stands, whatever it is (Mesa also reads the older GLSL names).
    for (const char* name : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR",
                             "MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE"})
        if (variable(name) != nullptr)
            return std::nullopt;
    // An XDG_CACHE_HOME that is set but empty switches Mesa's cache off: no folder of its own.
    const char* xdg = variable("XDG_CACHE_HOME");
    bool known = xdg ? *xdg != '\0' : !home.empty();
    if (known && mesaCanUse(xdg ? fs::path(xdg) / "mesa_shader_cache"
                                : home / ".cache" / "mesa_shader_cache"))
        return std::nullopt;
    for (const fs::path& base : bases) {
        fs::path folder = base / fmt::format("refit-shader-cache-{}", getuid());
        if (ownFolder(folder))
            return folder;
    }
    return std::nullopt;
}

std::optional<fs::path> keepShaderCacheWritable() {
    // Mesa finds the home folder the same way, from the user database rather than $HOME.
    fs::path home;
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir)
        home = user->pw_dir;
    auto folder = shaderCacheFallback([](const char* name) { return std::getenv(name); }, home,
                                      {"/var/tmp", "/tmp"});
    if (folder)
        setenv("MESA_SHADER_CACHE_DIR", folder->c_str(), 1);
    return folder;
}

} // namespace refit
