/*
 * Tests the asset store and the atomic file write against real files in a temporary folder. The
 * base fixture gives each test a fresh root and removes it afterwards; one derived fixture adds a
 * helper for writing language variants, another registers loaders for two asset types of its own.
 * The tests follow an asset from finding its path, by way of loading and sharing the instance, to
 * being dropped when nobody uses it.
 */
#include "platform/assets/AssetStore.h"

#include "platform/assets/TextResource.h"
#include "platform/core/Log.h"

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

// The folder name joins the process id and the test's name, so test processes running side by side
// do not share a root.
class AssetStoreTest : public ::testing::Test {
protected:
    AssetStoreTest() {
        root = fs::temp_directory_path() /
               fmt::format("refit-assetstore-{}-{}", ::getpid(),
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a run that was killed may have left a folder of the same
        // name.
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
        // Pipe and folder give the same text, with the path as it was asked for and not the full
        // one under the root.
        std::string expected = fmt::format("{}: cannot open the file: not a regular file", path);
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
    // Yields a process id that belongs to nobody. The child leaves through _exit, which skips the
    // exit handlers and buffered output copied from the parent. The wait is needed because a child
    // that has ended but was not waited for still occupies its id.
    pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    auto touch = [&](const std::string& name) { std::ofstream(root / "records" / name) << "x"; };
    // A temporary file is named after its target, its writer's process id and six more characters:
    // for process 4321 this is ".a.json.4321.Ab12Cd".
    std::string stale = fmt::format(".a.json.{}.Ab12Cd", gone);
    std::string ours = fmt::format(".a.json.{}.Zz9999", ::getpid());
    std::string live = ".a.json.1.Xy34Zw"; // init never ends
    // Its writer is gone too, but it belongs to another target, and a write to a.json only clears
    // leftovers of a.json.
    std::string otherFile = fmt::format(".b.json.{}.Ab12Cd", gone);
    for (const std::string& name : {stale, ours, live, otherFile})
        touch(name);
    writeFileAtomically(root / "records" / "a.json", "{}\n");
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(root / "records"))
        left.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so both lists are sorted before they are
    // compared.
    std::sort(left.begin(), left.end());
    // Everything but the stale file remains, together with the newly written target.
    std::vector<std::string> kept{live, otherFile, ours, "a.json"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
}

TEST_F(AssetStoreTest, AtomicWriteIntoAMissingFolderFails) {
    EXPECT_THROW(writeFileAtomically(root / "none" / "a.json", "{}"), AssetError);
    // The failed write must not have created the folder on its way.
    EXPECT_FALSE(fs::exists(root / "none"));
}

} // namespace
} // namespace refit

namespace refit {
namespace {

class AssetLanguageTest : public AssetStoreTest {
protected:
    // Makes the missing folders first, as a stream does not create them. The stream is a temporary
    // that closes at the end of the statement, so the text is on disk when the store reads it.
    void write(const std::string& path, const std::string& text) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    }
};

TEST_F(AssetLanguageTest, VariantsOfTheLanguageAreReadWhereTheyExist) {
    write("records/piece_000.json", "en record");
    write("records/fr/piece_000.json", "fr record");
    write("records/piece_001.json", "only record");
    write("clips/fr/clip0.mp4", "fr clip");
    AssetStore store(root);
    struct Case {
        const char* language;
        const char* path;
        const char* localized;
    };
    // The language becomes a folder just before the file name: "clips/clip0.mp4" in fr is
    // "clips/fr/clip0.mp4". Where no such file exists the path comes back unchanged, even if the
    // plain file is missing too.
    const Case cases[] = {
        {"en", "records/piece_000.json", "records/piece_000.json"},
        {"fr", "records/piece_000.json", "records/fr/piece_000.json"},
        {"fr", "records/piece_001.json", "records/piece_001.json"},
        {"fr", "clips/clip0.mp4", "clips/fr/clip0.mp4"},
        {"de", "records/piece_000.json", "records/piece_000.json"},
        {"fr", "missing.json", "missing.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.language, c.path));
        store.setLanguage(c.language);
        EXPECT_EQ(store.localized(c.path), c.localized);
    }
    // The same path is loaded in two languages from one store, so an instance kept from the first
    // would show up as the wrong text.
    store.setLanguage("en");
    EXPECT_EQ(store.load<TextResource>("records/piece_000.json")->text, "en record");
    store.setLanguage("fr");
    EXPECT_EQ(store.load<TextResource>("records/piece_000.json")->text, "fr record")
        << "a language change drops the instances read in the other one";
    // Reading text directly falls back to the plain file in the same way.
    EXPECT_EQ(store.readText("records/piece_001.json"), "only record");
}

TEST_F(AssetLanguageTest, LanguageTagsStayOutOfPaths) {
    AssetStore store(root);
    // Besides path parts, these cover the empty tag, wrong lengths, a digit and a hyphen with
    // nothing after it.
    for (const char* bad : {"", "..", "f", "fren", "fr/x", "fr-", "../fr", "fr-..", "e1"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(store.setLanguage(bad), AssetError);
    }
    for (const char* good : {"en", "fr", "pt-BR", "zh-Hant"}) {
        SCOPED_TRACE(good);
        EXPECT_NO_THROW(store.setLanguage(good));
    }
    // Each accepted tag replaces the one before, so the last of the loop remains.
    EXPECT_EQ(store.language(), "zh-Hant");
}

TEST_F(AssetLanguageTest, StringKeysResolveInTheLanguagesTableAndMissingOnesShowTheKey) {
    // The number under "n" is not a text. It costs a warning, but the other key of the table still
    // resolves.
    write("strings/en.json", R"({"attract.title": "The refitted stone", "n": 3})");
    write("strings/fr.json", R"({"attract.title": "La pierre remontée"})");
    Log::instance().setEcho(false);
    // The log is shared by the whole process, and the warnings are compared as a complete list
    // below.
    Log::instance().clear();
    AssetStore store(root);
    EXPECT_EQ(store.localText("attract.title"), "The refitted stone");
    EXPECT_EQ(store.localText("attract.missing"), "attract.missing");
    // Asked a second time on purpose: the list below holds a single warning for this key.
    EXPECT_EQ(store.localText("attract.missing"), "attract.missing");
    store.setLanguage("fr");
    EXPECT_EQ(store.localText("attract.title"), "La pierre remontée");
    store.setLanguage("de");
    EXPECT_EQ(store.localText("attract.title"), "attract.title") << "no table for the language";
    // The French lookup adds nothing. German has no table, and its one warning names the file in
    // which the key was sought.
    EXPECT_EQ(Log::instance().texts(LogLevel::Warning),
              (std::vector<std::string>{"strings/en.json: /n: expected a text",
                                        "strings/en.json: no text for the key \"attract.missing\"",
                                        "strings/de.json: no text for the key \"attract.title\""}));
}

} // namespace
} // namespace refit

namespace refit {
namespace {

// An asset holding another one (a material its texture), and one whose part something else may
// hold (a model's mesh).
struct Holder : Asset {
    // Keeps the text in use for as long as the holder lives, even when nobody else has it.
    std::shared_ptr<TextResource> inner;
};
struct Whole : Asset {
    std::shared_ptr<int> part = std::make_shared<int>(0);
    // The asset's own pointer counts as one, so anything above that means someone outside still
    // holds the part.
    bool partsInUse() const override { return part.use_count() > 1; }
};

class ForgetUnusedTest : public AssetStoreTest {
protected:
    ForgetUnusedTest() {
        // The inner text is loaded through the store, which therefore knows it under its own path
        // as well as through the holder.
        AssetStore::registerLoader(typeid(Holder), [](AssetStore& store, const std::string&) {
            auto h = std::make_shared<Holder>();
            h->inner = store.load<TextResource>("records/inner.txt");
            return h;
        });
        AssetStore::registerLoader(typeid(Whole), [](AssetStore&, const std::string&) {
            return std::make_shared<Whole>();
        });
        for (const char* name : {"held", "loose", "inner", "holder", "whole"})
            std::ofstream(root / "records" / (std::string(name) + ".txt")) << name;
    }
};

TEST_F(ForgetUnusedTest, WhatOnlyTheStoreHoldsGoesAndWhatItAloneHeldAfterIt) {
    AssetStore store(root);
    auto held = store.load<TextResource>("records/held.txt");
    // A weak pointer watches the asset without keeping it in use.
    std::weak_ptr<TextResource> loose = store.load<TextResource>("records/loose.txt");
    store.load<Holder>("records/holder.txt");
    auto whole = store.load<Whole>("records/whole.txt");
    // From here on only the part is held from outside, not the asset itself. That must be enough
    // to keep the asset in the store.
    auto part = whole->part;
    whole.reset();

    // The inner text is in use until its holder is dropped, yet both go in the same call, so
    // dropping has to go on until nothing more comes free.
    EXPECT_EQ(
        store.forgetUnused(),
        (std::vector<std::string>{"records/holder.txt", "records/inner.txt", "records/loose.txt"}));
    EXPECT_EQ(store.loadedPaths(),
              (std::vector<std::string>{"records/held.txt", "records/whole.txt"}));
    EXPECT_TRUE(loose.expired());
    // The same pointer comes back, which shows that the asset in use was not read again.
    EXPECT_EQ(store.load<TextResource>("records/held.txt"), held);
    auto again = store.load<TextResource>("records/loose.txt");
    EXPECT_EQ(again->text, "loose") << "read again from its file";
    EXPECT_EQ(again->assetPath(), "records/loose.txt");

    // The count of the part falls back to one, so the next call may drop its asset.
    part.reset();
    EXPECT_EQ(store.forgetUnused(), (std::vector<std::string>{"records/whole.txt"}));
    EXPECT_TRUE(store.forgetUnused().empty()) << "nothing left to drop";
}

} // namespace
} // namespace refit
