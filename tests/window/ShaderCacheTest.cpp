/*
 * Checks shaderCacheFallback, which returns nothing when Mesa's own cache folder will do or the
 * operator has chosen, and otherwise a private folder below the first base that is fit. The
 * fixture hands it an invented environment and its own base folders, so neither the process
 * environment nor the system's folders take part. Paths below /proc/refit-none stand for places
 * where no folder can be made.
 */
#include "platform/window/ShaderCache.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

using namespace refit;
namespace fs = std::filesystem;

namespace {

class ShaderCacheTest : public ::testing::Test {
protected:
    // The process id keeps test processes running side by side apart; the removal clears what an
    // earlier process with the same id may have left.
    ShaderCacheTest() {
        root = fs::temp_directory_path() / fmt::format("refit-shader-cache-test-{}", getpid());
        fs::remove_all(root);
        fs::create_directories(root / "home");
        fs::create_directories(root / "var");
        fs::create_directories(root / "tmp");
    }
    ~ShaderCacheTest() override { fs::remove_all(root); }

    std::optional<fs::path> fallback(const std::map<std::string, std::string>& environment,
                                     const fs::path& home) const {
        // Behaves like getenv: null for a name that is not set, an empty string for one set to
        // nothing. The tests need that difference.
        auto lookup = [&](const char* name) -> const char* {
            auto it = environment.find(name);
            return it == environment.end() ? nullptr : it->second.c_str();
        };
        return shaderCacheFallback(lookup, home, {root / "var", root / "tmp"});
    }
    fs::path ours(const char* base) const {
        return root / base / fmt::format("refit-shader-cache-{}", getuid());
    }

    fs::path root;
};

} // namespace

TEST_F(ShaderCacheTest, MesasOwnFolderIsKeptWhenItCanBeWritten) {
    EXPECT_EQ(fallback({}, root / "home"), std::nullopt);
    // Mesa would make the two folders itself; they are made as it would.
    EXPECT_TRUE(fs::is_directory(root / "home" / ".cache" / "mesa_shader_cache"));
    // The home is unusable here, so the result shows that XDG_CACHE_HOME is the folder tried.
    EXPECT_EQ(fallback({{"XDG_CACHE_HOME", (root / "xdg").string()}}, "/proc/refit-none"),
              std::nullopt);
    EXPECT_FALSE(fs::exists(ours("var")));
}

TEST_F(ShaderCacheTest, AFolderOfOursStandsInWhenMesasCannotBeWritten) {
    std::ofstream(root / "not-a-folder") << "x";
    struct Case {
        const char* what;
        std::map<std::string, std::string> environment;
        fs::path home;
    };
    // The last two cases have a home that can be written: a set XDG_CACHE_HOME decides, even when
    // empty, and the home does not step in for it.
    const Case cases[] = {
        {"a home on a file system that cannot be written", {}, "/proc/refit-none"},
        {"a home that is a file", {}, root / "not-a-folder"},
        {"no home", {}, ""},
        {"a cache folder that cannot be made",
         {{"XDG_CACHE_HOME", "/proc/refit-none/cache"}},
         root / "home"},
        {"XDG_CACHE_HOME set but empty", {{"XDG_CACHE_HOME", ""}}, root / "home"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fallback(c.environment, c.home), ours("var"));
        struct stat s {};
        // lstat does not follow links, so the mode is that of the entry itself.
        ASSERT_EQ(lstat(ours("var").c_str(), &s), 0);
        EXPECT_EQ(s.st_mode & 0777, 0700u);
    }
}

TEST_F(ShaderCacheTest, TheOperatorsChoiceStands) {
    for (const char* name : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR",
                             "MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE"}) {
        SCOPED_TRACE(name);
        // The home cannot be written, so without the variable the answer would be the folder below
        // var.
        EXPECT_EQ(fallback({{name, "/proc/refit-none"}}, "/proc/refit-none"), std::nullopt);
    }
    EXPECT_FALSE(fs::exists(ours("var")));
}

TEST_F(ShaderCacheTest, AFolderOthersCouldWriteToOrALinkIsNotUsed) {
    // Mesa runs what it reads from the folder: one that another user could have filled is
    // passed over for the next base.
    fs::create_directory(ours("var"));
    // A mode given at creation is cut down by the umask; chmod sets it exactly.
    chmod(ours("var").c_str(), 0777);
    EXPECT_EQ(fallback({}, "/proc/refit-none"), ours("tmp"));
    fs::remove(ours("var"));
    fs::remove(ours("tmp"));
    fs::create_directory(root / "elsewhere");
    // The link's target is private and ours, which leaves the link itself as the only reason to
    // pass it over.
    chmod((root / "elsewhere").c_str(), 0700);
    fs::create_directory_symlink(root / "elsewhere", ours("var"));
    EXPECT_EQ(fallback({}, "/proc/refit-none"), ours("tmp"));
    // A folder of ours from an earlier start is used again.
    EXPECT_EQ(fallback({}, "/proc/refit-none"), ours("tmp"));
    // No base will do: nothing is chosen, and Mesa goes without.
    auto lookup = [](const char*) -> const char* { return nullptr; };
    // Called directly, because the fixture's helper offers two bases that work.
    EXPECT_EQ(shaderCacheFallback(lookup, "/proc/refit-none", {"/proc/refit-none"}), std::nullopt);
}
