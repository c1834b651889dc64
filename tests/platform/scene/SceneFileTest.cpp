/*
 * Checks how scene text becomes objects in a world, and what is reported when it cannot.
 * SceneFile::parse reads and validates the text against the registered types and throws
 * SceneLoadError with the file, the location and the expectation; only its result goes on to
 * World::addScene. The error tests therefore stop at parse, while the others add the scene and
 * look at the objects, references and listeners that came out. Two further tests cover the asset
 * store's path rules and the replacing of a file on disk. Recorder must be registered first, since
 * the scenes name it as a component type.
 */
#include "platform/Recorder.h"
#include "support/TestWorld.h"

#include "platform/assets/AssetStore.h"
#include "platform/scene/SceneFile.h"
#include "platform/ui/Image.h"

#include <filesystem>
#include <fstream>

using namespace refit;
using namespace refit::test;

namespace {

class SceneFileTest : public WorldTest {
protected:
    SceneFileTest() { registerTestTypes(); }
    // Parses without adding the scene to the world, so whatever it reports was found before any
    // object could join. The text "no error" matches none of the expected messages, so a scene
    // wrongly accepted shows up as a plain mismatch.
    std::string errorOf(const char* text) {
        try {
            SceneFile::parse(*world, text, "scenes/x.json");
        } catch (const SceneLoadError& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(SceneFileTest, ErrorsNameTheFileTheLocationAndWhatWasExpected) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Locations are paths of keys and zero-based indexes: the second component of the second child
    // of the first object is /objects/0/children/1/components/1. Text that is not JSON has no such
    // path and is located by line and column, both counted from 1: in "  {"name": }" the brace
    // that stands where a value belongs is column 12.
    const Case cases[] = {
        {R"({"objects": [{"name": "A", "components": [{"type": "Spliterr"}]}]})",
         "scenes/x.json: /objects/0/components/0/type: unknown component type "
         "\"Spliterr\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": 3}]}]})",
         "scenes/x.json: /objects/0/components/0/label: expected a string, "
         "found a number"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "target": "Nope"}]}]})",
         "scenes/x.json: /objects/0/components/0/target: reference to nothing: "
         "no object \"Nope\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "peer": "A#Image"}]}]})",
         "scenes/x.json: /objects/0/components/0/peer: expected a Recorder, "
         "found a Image"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "fired":
             [{"target": "A#Recorder", "op": "Pong"}]}]}]})",
         "scenes/x.json: /objects/0/components/0/fired: [0]: reference to "
         "nothing: Recorder has no operation \"Pong\""},
        {R"({"objects": [{"name": "A", "position": [1, 2]}]})",
         "scenes/x.json: /objects/0/position: expected a list of 3 numbers, "
         "found a list of 2"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "frames": 2}]}]})",
         "scenes/x.json: /objects/0/components/0/frames: the field \"frames\" "
         "of Recorder is read-only"},
        {R"({"objects": [{"nam": "A"}]})",
         "scenes/x.json: /objects/0/nam: unknown object key \"nam\""},
        {"{\"objects\": [\n  {\"name\": }]}",
         "scenes/x.json: line 2, column 12: the file is not valid JSON"},
        // Of several refused keys the first in key order is named, not the first in the file.
        {R"({"objects": [{"zz": 1, "nam": "A"}]})",
         "scenes/x.json: /objects/0/nam: unknown object key \"nam\""},
        {R"({"objects": [], "zzz": 1, "extra": 2})",
         "scenes/x.json: /extra: unknown scene key \"extra\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "zeta": 1, "frames": 2}]}]})",
         "scenes/x.json: /objects/0/components/0/frames: the field \"frames\" of Recorder is "
         "read-only"},
        // A key given twice counts with its last value.
        {R"({"objects": [{"name": "A", "position": [1, 2, 3], "position": [1, 2]}]})",
         "scenes/x.json: /objects/0/position: expected a list of 3 numbers, found a list of 2"},
        {R"({"objects": [{"name": "A", "children": [{"name": "B"}, {"name": "C", "components":
             [{"type": "Recorder"}, {"type": "Recorder", "label": 1}]}]}]})",
         "scenes/x.json: /objects/0/children/1/components/1/label: expected a string, found a "
         "number"},
        {"\xEF\xBB\xBF{\"objects\": [{\"nam\": \"A\"}]}",
         "scenes/x.json: /objects/0/nam: unknown object key \"nam\""},
    };
    for (auto& c : cases)
        EXPECT_EQ(errorOf(c.text), c.message) << c.text;
}

// Numbers a field cannot hold, values no member names, huge values and deep nesting: each is
// refused with the file and the location, never cast, quoted whole or recursed into.
TEST_F(SceneFileTest, OutOfRangeValuesAndDeepNestingAreRefusedWithTheirLocation) {
    std::string deepObjects = R"({"objects": [)";
    // Each round opens two levels, an object and its children list, on top of the two opened by
    // the first 13 characters. After 127 rounds of 27 characters the depth is 2 + 254 = 256 at
    // column 13 + 3429 = 3442, so the brace at column 3443 is the first one too deep.
    for (int i = 0; i < 20000; ++i)
        deepObjects += R"({"name": "A", "children": [)";
    for (int i = 0; i < 20000; ++i)
        deepObjects += "]}";
    deepObjects += "]}";
    // Long enough to show that a message quotes only the first 64 bytes of a bad name and gives
    // the full size instead of repeating it.
    std::string longName(1'000'000, 'x');
    struct Case {
        std::string text;
        std::string message;
    };
    // The limits are those of the type that receives the number: 1e39 fits a double but not a
    // float, so the field refuses it and its path is given, while 1e400 fits neither and already
    // fails while the text is read, at the column where the number starts. The layer 4294967297 is
    // 2^32 + 1, which would become the valid layer 1 if it were cut to 32 bits.
    const Case cases[] = {
        {R"({"objects": [{"name": "A", "position": [1e39, 0, 0]}]})",
         "/objects/0/position: [0]: the number 1e+39 is beyond the range of a float (about "
         "3.4e38)"},
        {R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})",
         "line 1, column 41: the number \"1e400\" is beyond the range of a double"},
        {R"({"objects": [{"name": "A", "rotation": [0, 0, 0, 0]}]})",
         "/objects/0/rotation: expected a rotation, found a quaternion of length 0"},
        {R"({"objects": [{"name": "A", "position": [1, null, 3]}]})",
         "/objects/0/position: expected a list of 3 numbers, found nothing at [1]"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Text", "fontSize": 3e9}]}]})",
         "/objects/0/components/0/fontSize: expected an integer, found 3000000000 (outside "
         "the integer range)"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Text", "alignment": 12}]}]})",
         "/objects/0/components/0/alignment: unknown enumeration value 12 (UpperLeft, "
         "UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, "
         "LowerRight)"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Text", "alignment": ")" + longName +
             R"("}]}]})",
         "/objects/0/components/0/alignment: unknown enumeration value \"" +
             longName.substr(0, 64) +
             "...\" (1000000 bytes) (UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, "
             "MiddleRight, LowerLeft, LowerCenter, LowerRight)"},
        {R"({"objects": [{"name": "A", "components": [{"type": ")" + longName + R"("}]}]})",
         "/objects/0/components/0/type: unknown component type \"" + longName.substr(0, 64) +
             "...\" (1000000 bytes)"},
        {deepObjects, "line 1, column 3443: the JSON nests deeper than 256 levels"},
        // Whole numbers beyond the integer range are not cut down to a small one.
        {R"({"objects": [{"name": "A", "layer": 4294967297}]})",
         "/objects/0/layer: expected a layer number 0..31 or a layer name of the project"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Text", "fontSize": 18446744073709551615}]}]})",
         "/objects/0/components/0/fontSize: expected an integer, found 1.8446744e+19 (outside "
         "the integer range)"},
    };
    // Some texts run to a million characters or more, so a failure prints only the first 80.
    for (auto& c : cases)
        EXPECT_EQ(errorOf(c.text.c_str()), "scenes/x.json: " + c.message) << c.text.substr(0, 80);
}

// The same scene read straight from the text and read again after the library's parser has
// written it out (a byte-order mark, an integer beyond 64 bits): the last value of a repeated key
// counts, in objects, components and values alike.
TEST_F(SceneFileTest, ARepeatedKeyCountsWithItsLastValueHoweverTheTextIsRead) {
    struct Case {
        const char* why;
        std::string prefix;
        std::string x;
        float expectedX;
    };
    // The last number has 30 digits, too many for any 64-bit integer, yet at about 1.2e29 it is
    // well within a float's range; it has to arrive rounded to the nearest float and not be
    // refused.
    const Case cases[] = {
        {"read as it lies", "", "2", 2.0f},
        {"after a byte-order mark", "\xEF\xBB\xBF", "2", 2.0f},
        {"with an integer beyond 64 bits", "", "123456789012345678901234567890",
         static_cast<float>(123456789012345678901234567890.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The earlier value of each repeated key would be noticed if it counted: "First" would
        // hide the object from find("A"), [9, 9] is too short for a position, "x" would change the
        // journal entry and "Fail" would call another operation.
        std::string text = c.prefix + R"({"objects": [{"name": "First", "name": "A",
            "position": [9, 9], "position": [)" +
                           c.x + R"(, -0, 0.5],
            "components": [{"type": "Recorder", "label": "x", "label": "kept",
                "fired": [{"target": "A#Recorder", "op": "Fail", "op": "Ping"}]}]}]})";
        // The world is the same for all three passes and each pass adds an object named A, so the
        // lookup goes through the scene just returned and not through the world.
        Scene& s = world->addScene(SceneFile::parse(*world, text, "x.json"));
        SceneObject* a = s.find("A");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->localPosition(), Vec3(c.expectedX, 0.0f, 0.5f));
        auto* recorder = a->getComponent<Recorder>();
        ASSERT_NE(recorder, nullptr);
        EXPECT_EQ(recorder->label, "kept");
        journal().clear();
        recorder->Fire();
        // Journal entries begin with the recorder's label, here "kept"; a recorder without a label
        // is listed under its object's name, as in "Sink.Ping".
        EXPECT_EQ(journal(), std::vector<std::string>{"kept.Ping"});
    }
}

TEST_F(SceneFileTest, AFileWithAnErrorDoesNotHalfLoad) {
    auto& before = createObject("Kept");
    (void)before;
    // Good stands before Bad, so it has been read without complaint by the time the label of Bad
    // is refused. parse throws while the argument of addScene is still being evaluated, so
    // addScene is never entered and the world keeps exactly what it had.
    EXPECT_THROW(world->addScene(SceneFile::parse(*world, R"({"objects": [
        {"name": "Good", "components": [{"type": "Recorder"}]},
        {"name": "Bad", "components": [{"type": "Recorder", "label": false}]}]})",
                                                  "x.json")),
                 SceneLoadError);
    EXPECT_NE(world->findObject("Kept"), nullptr);
    EXPECT_EQ(world->findObject("Good"), nullptr);
}

TEST_F(SceneFileTest, ReferencesResolveToObjectsComponentsIdsAndLists) {
    // A reference may start from an id ("@root/Leaf"), follow a path of names ("Root/Leaf") or
    // name an object further down the file, as "Other" is here; resolving therefore has to wait
    // until the later objects are known. A field that wants a component accepts the name of its
    // object, so peer ends up at the Recorder of Other.
    Scene& s = world->addScene(SceneFile::parse(*world, R"({"objects": [
        {"name": "Root", "id": "root", "children": [{"name": "Leaf", "components": [{"type": "Image"}]}]},
        {"name": "User", "layer": "UI", "rotation": [0, 90, 0], "components": [{"type": "Recorder",
            "target": "@root/Leaf", "peer": "Other", "targets": ["Root", "Root/Leaf", null]}]},
        {"name": "Other", "components": [{"type": "Recorder", "label": "other"}]}]})",
                                                "x.json"));
    auto* user = s.find("User")->getComponent<Recorder>();
    EXPECT_EQ(user->target.get(), s.find("Root/Leaf"));
    EXPECT_EQ(user->peer->label, "other");
    ASSERT_EQ(user->targets.size(), 3u);
    EXPECT_EQ(user->targets[0].get(), s.find("Root"));
    // A null in a list stays as an empty reference in its place, so the list keeps its three
    // entries and the positions of the others do not shift.
    EXPECT_FALSE(user->targets[2]);
    EXPECT_EQ(s.find("User")->layer(), 5);
    // A rotation of three numbers is read as angles in degrees: 90 about y turns forward onto +x.
    // The tolerance absorbs the rounding of the trigonometry.
    EXPECT_NEAR(s.find("User")->forward().x, 1.0f, 1e-5f);
}

TEST_F(SceneFileTest, AssetPathsStayInsideTheAssetsFolder) {
    AssetStore store(assetsDir());
    // What counts is where the path ends up, not whether it contains "..":
    // "scenes/../../README.md" climbs one level above the folder and is refused, while
    // "scenes/../project.json" comes back to its root and is accepted. Absolute and empty paths
    // are refused as well.
    for (const char* path : {"../CMakeLists.txt", "/etc/passwd", "scenes/../../README.md", ""})
        EXPECT_THROW(store.resolve(path), AssetError) << path;
    EXPECT_NO_THROW(store.resolve("scenes/../project.json"));
}

TEST_F(SceneFileTest, AtomicWriteLeavesTheOldFileWhenItCannotWrite) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "refit-atomic-test";
    fs::create_directories(dir);
    fs::path file = dir / "record.json";
    writeFileAtomically(file, "old");
    // Writing to a name that already exists has to replace the whole content, neither failing nor
    // appending.
    writeFileAtomically(file, "new");
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "new");
    // The folder "missing" is never created: the write reports this by throwing and does not make
    // the folder itself.
    EXPECT_THROW(writeFileAtomically(dir / "missing" / "x.json", "y"), AssetError);
    fs::remove_all(dir);
}

} // namespace
