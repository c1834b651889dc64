/*
 * Plays small JSON scripts against a test world and compares the JSON lines they print, or the
 * error they end with. The fixture builds the objects that scripts address by text, such as
 * "A#Probe[1]" for the second such component on A. Scripts call operations, set fields, dump
 * values and advance frames, and their effects stay in the world for the test to read directly. A
 * fault ends the script with an error that starts with the location of the step.
 */
#include "platform/runner/ScriptRunner.h"

#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Component.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sstream>

namespace refit {
namespace {

// Overloads that only the kind of the argument tells apart, and a count that grows each frame.
class Probe : public Component {
    REFIT_TYPE(Probe, Component)

public:
    std::string heard;
    int frames = 0;
    void Take(SceneObject* o) { heard = "object " + o->name(); }
    void Take(Ref<Probe> p) { heard = "component on " + p->sceneObject().name(); }
    void Take(std::string s) { heard = "string " + s; }
    void onFrame() override { ++frames; }
    // Being static, the value outlives each test's world, so a test that relies on it sets it
    // first.
    static inline int shared = 0;
    static int Bump(int by) { return shared += by; }

private:
    int secret = 42;
};
// The casts pick one C++ overload each, and all three are bound under the same name, leaving the
// choice to the runner. A member bound with inspect can be dumped but not set, unlike one bound
// with field.
void Probe::bind(TypeBuilder<Probe>& t) {
    t.field("heard", &Probe::heard)
        .field("frames", &Probe::frames)
        .op("Take", static_cast<void (Probe::*)(SceneObject*)>(&Probe::Take))
        .op("Take", static_cast<void (Probe::*)(Ref<Probe>)>(&Probe::Take))
        .op("Take", static_cast<void (Probe::*)(std::string)>(&Probe::Take))
        .field("shared", &Probe::shared)
        .op("Bump", &Probe::Bump)
        .inspect("secret", &Probe::secret);
}

class ScriptRunnerTest : public test::WorldTest {
protected:
    // Two components of one type on A give the index and count queries something to tell apart.
    // The red shared material is what the material queries read.
    ScriptRunnerTest() {
        TypeRegistry::instance().add<Probe>();
        auto& a = createObject("A");
        first = &a.addComponent<Probe>();
        second = &a.addComponent<Probe>();
        auto& shape = createObject("Shape");
        renderer = &shape.addComponent<MeshRenderer>();
        renderer->setSharedMaterial(std::make_shared<Material>("Refit/Lit"));
        renderer->sharedMaterial()->setColor("_Color", {1, 0, 0, 1});
    }
    // The JSON lines a script prints.
    std::string play(const char* script) {
        std::ostringstream out;
        ScriptRunner runner(*world, out);
        runner.run(nlohmann::json::parse(script));
        return out.str();
    }
    Probe* first = nullptr;
    Probe* second = nullptr;
    MeshRenderer* renderer = nullptr;
};

// An address without an index means the first component, so the result is read from there. The
// plain string "Shape" stays a string although an object has that name.
TEST_F(ScriptRunnerTest, ArgumentsNamedAsObjectsOrComponentsChooseTheirOverload) {
    struct Case {
        const char* argument;
        const char* heard;
    } cases[] = {{R"({"object": "Shape"})", "object Shape"},
                 {R"({"component": "A#Probe[1]"})", "component on A"},
                 {R"("Shape")", "string Shape"}};
    for (const auto& c : cases) {
        // The doubled braces are format escapes for single ones; only the inner pair takes the
        // argument.
        play(fmt::format(R"([{{"call": "A#Probe", "op": "Take", "args": [{}]}}])", c.argument)
                 .c_str());
        EXPECT_EQ(first->heard, c.heard) << c.argument;
    }
}

// An index past the end makes "exists" answer false: A has two probes, so [1] exists and [2] does
// not. Reading a field at such an index is an error instead.
TEST_F(ScriptRunnerTest, DumpsAnswerExistenceCountsIndexesAndMaterials) {
    second->heard = "the second";
    std::string out = play(R"([{"dump": ["exists:A", "exists:Nope", "exists:A#Probe[1]",
        "exists:A#Probe[2]", "count:A#Probe", "A#Probe[1].heard",
        "material:Shape#MeshRenderer._Color"]}])");
    EXPECT_EQ(out, R"({"frame":0,"dump":{"exists:A":true,"exists:Nope":false,)"
                   R"("exists:A#Probe[1]":true,"exists:A#Probe[2]":false,"count:A#Probe":2,)"
                   R"("A#Probe[1].heard":"the second","material:Shape#MeshRenderer._Color":)"
                   R"([1,0,0,1]}})"
                   "\n");
    EXPECT_FALSE(renderer->hasOwnMaterials()) << "reading a material makes no copy";
    // Asking for the renderer's material gives it a copy of its own, so the query must now answer
    // green instead of the shared red.
    renderer->material().setColor("_Color", {0, 1, 0, 1});
    EXPECT_NE(play(R"([{"dump": ["material:Shape#MeshRenderer[0]._Color"]}])").find("[0,1,0,1]"),
              std::string::npos)
        << "once the renderer has its own copy, that is what it draws with";
}

TEST_F(ScriptRunnerTest, ClassesAnswerForTheirStaticFieldsAndOperationsOnly) {
    Probe::shared = 1;
    // Bump adds 2 to 1 and prints 3, then the set makes it 10. Setting a field prints no line, so
    // three steps give two lines.
    EXPECT_EQ(play(R"([{"call": "type:Probe", "op": "Bump", "args": [2]},
                       {"set": "type:Probe", "field": "shared", "value": 10},
                       {"dump": ["type:Probe.shared", "A#Probe.secret"]}])"),
              "{\"frame\":0,\"call\":\"type:Probe.Bump\",\"result\":3}\n"
              "{\"frame\":0,\"dump\":{\"type:Probe.shared\":10,\"A#Probe.secret\":42}}\n");
    // The first two ask the class for members that need an instance; the third tries to write a
    // member bound for reading only.
    for (const char* step : {R"({"dump": ["type:Probe.heard"]})",
                             R"({"call": "type:Probe", "op": "Take", "args": ["x"]})",
                             R"({"set": "A#Probe", "field": "secret", "value": 1})"})
        EXPECT_THROW(play(fmt::format("[{}]", step).c_str()), ScriptError) << step;
}

// "within" limits the frames advanced. The output gives the world's frame number as "frame" and
// the frames this step itself took as "frames", here 5 less those already counted.
TEST_F(ScriptRunnerTest, UntilAdvancesToTheConditionOrFailsAtItsLimit) {
    step();
    int before = first->frames;
    std::string out = play(R"([{"until": "A#Probe.frames", "atLeast": 5, "within": 10}])");
    EXPECT_EQ(out, fmt::format(R"({{"frame":{},"until":"A#Probe.frames","value":5,"frames":{}}})"
                               "\n",
                               world->time().frameCount, 5 - before));
    EXPECT_EQ(first->frames, 5);
    try {
        play(R"([{"until": "A#Probe.heard", "equals": "never", "within": 3}])");
        FAIL() << "the condition was met";
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "/0: until \"A#Probe.heard\": still \"\" after 3 frames");
    }
    // A condition that is not met has still advanced the world by its whole limit: 5 + 3 = 8.
    EXPECT_EQ(first->frames, 8);
}

// Component indexes count from 0 but the message speaks of amounts, so index 2 reads "not 3". A
// count on a missing object is an error, not 0. The leading "/0" is the position of the step in
// the script.
TEST_F(ScriptRunnerTest, BrokenQueriesNameWhatIsWrong) {
    struct Case {
        const char* key;
        const char* error;
    } cases[] = {
        {"A#Probe[2].heard", "/0: \"A\" has 2 Probe, not 3"},
        {"count:Nope#Probe", "/0: no object \"Nope\" in the loaded scenes"},
        {"material:Shape#MeshRenderer[3]._Color",
         "/0: dump \"material:Shape#MeshRenderer[3]._Color\": the renderer has no material in slot "
         "3"},
        {"material:Shape#MeshRenderer._Nope",
         "/0: dump \"material:Shape#MeshRenderer._Nope\": the material has no property \"_Nope\""},
    };
    for (const auto& c : cases) {
        try {
            play(fmt::format(R"([{{"dump": ["{}"]}}])", c.key).c_str());
            // This records the failure without leaving the loop, so the remaining keys are still
            // tried.
            ADD_FAILURE() << c.key << " answered";
        } catch (const ScriptError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

} // namespace
} // namespace refit
