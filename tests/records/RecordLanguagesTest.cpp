// Every shipped piece record has its French variant, read in its place for a French visitor: the
// same piece (code, marker pose, clip, importance) in other words.

#include "records/CaillouSettings.h"
#include "records/RegisterRecords.h"

#include "platform/assets/AssetStore.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>

namespace refit {
namespace {

namespace fs = std::filesystem;

TEST(RecordLanguages, EveryRecordHasAFrenchVariantThatLoadsInItsPlace) {
    registerRecords(TypeRegistry::instance());
    AssetStore english(test::assetsDir());
    AssetStore french(test::assetsDir());
    french.setLanguage("fr");
    int records = 0;
    for (auto& e : fs::directory_iterator(english.resolve("records"))) {
        std::string name = e.path().filename().string();
        if (!name.starts_with("piece_") || e.path().extension() != ".json")
            continue;
        ++records;
        std::string path = "records/" + name;
        SCOPED_TRACE(path);
        ASSERT_TRUE(english.exists("records/fr/" + name)) << "no French variant";
        EXPECT_EQ(french.localized(path), "records/fr/" + name);
        std::shared_ptr<CaillouSettings> en, fr;
        ASSERT_NO_THROW(en = english.load<CaillouSettings>(path));
        ASSERT_NO_THROW(fr = french.load<CaillouSettings>(path));
        ASSERT_TRUE(en && fr);
        EXPECT_FALSE(fr->labelText.empty());
        EXPECT_NE(fr->labelText, en->labelText);
        EXPECT_NE(fr->detailText, en->detailText);
        EXPECT_EQ(fr->Name, en->Name);
        EXPECT_EQ(fr->localhitArrowPosition, en->localhitArrowPosition);
        EXPECT_EQ(fr->localhitArrowRotation, en->localhitArrowRotation);
        EXPECT_EQ(fr->videoIndex, en->videoIndex);
        EXPECT_EQ(fr->videoStartTime, en->videoStartTime);
        EXPECT_EQ(fr->videoEndTime, en->videoEndTime);
        EXPECT_EQ(fr->isImportant, en->isImportant);
    }
    EXPECT_EQ(records, 103);
    // A French variant with no English record beside it would never be read.
    for (auto& e : fs::directory_iterator(english.resolve("records/fr")))
        EXPECT_TRUE(english.exists("records/" + e.path().filename().string()))
            << e.path().filename() << " has no record of its own";
}

} // namespace
} // namespace refit
