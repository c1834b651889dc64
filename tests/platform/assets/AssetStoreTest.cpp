#include "platform/assets/AssetStore.h"

#include "platform/assets/TextResource.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace refit {
namespace {

namespace fs = std::filesystem;

class AssetStoreTest : public ::testing::Test {
protected:
    AssetStoreTest() {
        root = fs::temp_directory_path() /
               fmt::format("refit-assetstore-{}-{}", ::getpid(),
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "records");
    }
    ~AssetStoreTest() override { fs::remove_all(root); }
    fs::path root;
};

// A pipe would block the reader for ever, a folder or device is no asset: all are refused at
// once, whatever kind of asset was asked for.
TEST_F(AssetStoreTest, OnlyRegularFilesAreRead) {
    ASSERT_EQ(::mkfifo((root / "pipe.json").c_str(), 0644), 0);
    AssetStore store(root);
    for (const char* path : {"pipe.json", "records"}) {
        SCOPED_TRACE(path);
        std::string expected = fmt::format(
            "AssetStore::readText(): {}: cannot open the file: not a regular file", path);
        try {
            store.readText(path);
            ADD_FAILURE() << "read";
        } catch (const AssetError& e) {
            EXPECT_EQ(e.what(), expected);
        }
        EXPECT_THROW(store.load<TextResource>(path), AssetError);
        EXPECT_FALSE(store.exists(path));
    }
}

TEST_F(AssetStoreTest, AtomicWriteRemovesWhatKilledWritersLeftAndKeepsLiveOnes) {
    pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    auto touch = [&](const std::string& name) { std::ofstream(root / "records" / name) << "x"; };
    std::string stale = fmt::format(".a.json.{}.Ab12Cd", gone);
    std::string ours = fmt::format(".a.json.{}.Zz9999", ::getpid());
    std::string live = ".a.json.1.Xy34Zw"; // init never ends
    std::string otherFile = fmt::format(".b.json.{}.Ab12Cd", gone);
    for (const std::string& name : {stale, ours, live, otherFile})
        touch(name);
    writeFileAtomically(root / "records" / "a.json", "{}\n");
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(root / "records"))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> kept{live, otherFile, ours, "a.json"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
}

TEST_F(AssetStoreTest, AtomicWriteIntoAMissingFolderFails) {
    EXPECT_THROW(writeFileAtomically(root / "none" / "a.json", "{}"), AssetError);
    EXPECT_FALSE(fs::exists(root / "none"));
}

} // namespace
} // namespace refit
