/*
 * Checks settings records, which are typed objects kept in JSON files and loaded through
 * AssetStore. RangeRecord is the sample: its bind decides which fields a file may contain and in
 * which order they are applied. The store hands out one shared object per path until it forgets
 * it, so a test that wants to see what is on disk must use a new store, call forget, or load
 * scenes while nothing holds the record.
 */
#include "support/TempProject.h"

#include "platform/assets/AssetStore.h"
#include "platform/runner/ScriptRunner.h"
#include "platform/scene/SettingsAsset.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>

namespace refit::test {
namespace {

// A record whose amount is kept inside its range: the range must be set first, though "amount"
// comes first in the file and in the alphabet.
class RangeRecord : public SettingsAsset {
    REFIT_TYPE(RangeRecord, SettingsAsset)
public:
    float range = 1;
    float amount() const { return amount_; }
    // Clamps against the range of this moment. With the default range 1 an amount of 8 would be
    // stored as 1; with range 10 set before it stays 8. Lowering range later does not touch
    // amount_, and range must not be negative, because std::clamp needs its lower bound not to
    // exceed the upper one.
    void setAmount(float a) { amount_ = std::clamp(a, 0.0f, range); }
    float half() const { return range / 2; }

private:
    float amount_ = 0;
};

void RangeRecord::bind(TypeBuilder<RangeRecord>& t) {
    // The order of these calls is the order in which a file's values are applied, so range has to
    // stay in front of amount. half has no setter and is read-only.
    t.field("range", &RangeRecord::range)
        .field("amount", &RangeRecord::amount, &RangeRecord::setAmount)
        .property("half", &RangeRecord::half);
}

class SettingsAssetTest : public ::testing::Test {
protected:
    SettingsAssetTest() { TypeRegistry::instance().add<RangeRecord>(); }
    std::string errorOf(const char* text) {
        project.write("records/r.json", text);
        // A new store for each call: the cases all use the same path, and a store that had already
        // loaded it could answer without reading the new text.
        AssetStore store(project.dir());
        try {
            store.load<RangeRecord>("records/r.json");
        } catch (const AssetError& e) {
            return e.what();
        }
        return "no error";
    }
    TempProject project;
};

TEST_F(SettingsAssetTest, FieldsAreSetInDeclarationOrderAndSavedBack) {
    project.write("records/r.json", R"({"amount": 8, "type": "RangeRecord", "range": 10})");
    AssetStore store(project.dir());
    auto r = store.load<RangeRecord>("records/r.json");
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->amount(), 8);
    EXPECT_EQ(store.load<RangeRecord>("records/r.json"), r) << "records are shared";

    r->range = 4;
    r->setAmount(3);
    saveSettings(*r, store);
    // Without this the store would return the object it still holds, and the file would never be
    // read. Since r keeps the old record alive, the new one cannot get the same address.
    store.forget("records/r.json");
    auto back = store.load<RangeRecord>("records/r.json");
    EXPECT_NE(back, r);
    EXPECT_FLOAT_EQ(back->range, 4);
    EXPECT_FLOAT_EQ(back->amount(), 3);
    // A file that contains "half" is refused on loading, so saving it would produce a record that
    // cannot be read back.
    EXPECT_EQ(settingsToJson(*back).contains("half"), false) << "read-only values are not saved";
}

TEST_F(SettingsAssetTest, ErrorsNameTheFileTheFieldAndWhatWasWrong) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {R"({"type": "RangeRecord", "rnage": 2})",
         "records/r.json: /rnage: unknown field \"rnage\" of RangeRecord"},
        {R"({"type": "RangeRecord", "half": 2})",
         "records/r.json: /half: the field \"half\" of RangeRecord is "
         "read-only"},
        {R"({"type": "RangeRecord", "range": "wide"})",
         "records/r.json: /range: expected a number, found a string"},
        {R"({"range": 2})", "records/r.json: /type: expected the record's type name"},
        {"{\"type\": \"RangeRecord\",\n \"range\": }",
         "records/r.json: line 2, column 11: the file is not valid JSON"},
        {R"({"type": "SettingsAsset"})", "records/r.json: /type: expected RangeRecord, found "
                                         "\"SettingsAsset\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.text), c.message) << c.text;
}

// A scene load lets the store forget the records no scene holds; one a script changed or called
// keeps what the script did for the rest of the run.
TEST_F(SettingsAssetTest, ARecordAScriptChangedOutlivesSceneLoads) {
    project.write("records/r.json", R"({"type": "RangeRecord", "range": 10})");
    project.write("records/untouched.json", R"({"type": "RangeRecord", "range": 10})");
    World& world = project.open({R"({"objects": []})", R"({"objects": []})"});
    std::ostringstream out;
    ScriptRunner runner(world, out);
    // Changed by plain code, with the pointer dropped at the end of the statement: nobody holds
    // the record and no script touched it, so the 3 is expected to be lost.
    world.assets().load<RangeRecord>("records/untouched.json")->range = 3;
    runner.run(nlohmann::json::parse(
        R"([{"set": "asset:records/r.json", "field": "range", "value": 4}])"));
    world.loadScene(0);
    world.loadScene(1);
    // The script's 4 is still there after two loads, where a fresh read of the file would give 10.
    EXPECT_FLOAT_EQ(world.assets().load<RangeRecord>("records/r.json")->range, 4);
    EXPECT_FLOAT_EQ(world.assets().load<RangeRecord>("records/untouched.json")->range, 10)
        << "a record nothing held is read again from its file";
}

} // namespace
} // namespace refit::test
