/*
 * Checks when components get their hooks as scenes load and objects are activated, disabled and
 * destroyed. Recorder components write "object.hook" entries to one journal, which the tests
 * compare with the expected order after each action or step. Some hooks run inside the call that
 * causes them, others wait for the next frame, and the tests check the journal before and after
 * stepping to tell these apart. Errors in hooks and component lookups are covered as well.
 */
#include "platform/Recorder.h"
#include "support/TestWorld.h"

#include "platform/scene/Scene.h"
#include "platform/scene/SceneFile.h"

using namespace refit;
using namespace refit::test;

namespace {

class LifecycleTest : public WorldTest {
protected:
    // The journal is shared by all recorders and not tied to a world, so it is emptied before each
    // test.
    LifecycleTest() {
        registerTestTypes();
        journal().clear();
    }
    Scene& load(const char* text, LoadMode mode = LoadMode::Single) {
        return world->addScene(SceneFile::parse(*world, text, "test.json"), mode);
    }
};

TEST_F(LifecycleTest, SceneCreationRunsCreateEnableThenLoadedThenFirstFrame) {
    // This entry goes into the same journal as the hooks, which fixes its place among them: after
    // all creation, before the first frame.
    world->sceneLoaded.add([](Scene&, LoadMode) { journal().push_back("sceneLoaded"); });
    auto staged = SceneFile::parse(*world, R"({"objects": [
        {"name": "A", "components": [{"type": "Recorder"}],
         "children": [{"name": "B", "components": [{"type": "Recorder", "enabled": false}]},
                      {"name": "C", "active": false, "components": [{"type": "Recorder"}]}]},
        {"name": "D", "components": [{"type": "Recorder"}]}]})",
                                   "test.json");
    EXPECT_TRUE(journal().empty()) << "a staged scene gets no hooks";
    world->addScene(std::move(staged));
    step();
    // Each component is created and enabled before the next one is created, parents ahead of
    // children. B is disabled but on an active object, so it gets onCreate alone; C is inactive
    // and gets nothing. Both first-frame hooks come before either onFrame.
    std::vector<std::string> expected = {
        "A.onCreate",  "A.onEnabled",    "B.onCreate",     "D.onCreate", "D.onEnabled",
        "sceneLoaded", "A.onFirstFrame", "D.onFirstFrame", "A.onFrame",  "D.onFrame"};
    EXPECT_EQ(journal(), expected);
}

TEST_F(LifecycleTest, InactiveObjectIsCreatedWhenFirstActivated) {
    Scene& s = load(R"({"objects": [{"name": "C", "active": false,
                                     "components": [{"type": "Recorder"}]}]})");
    step();
    EXPECT_TRUE(journal().empty());
    EXPECT_NE(s.find("C"), nullptr);
    // Activation runs onCreate and onEnabled before it returns; the first-frame hook waits for the
    // next step.
    world->findObject("C")->setActive(true);
    EXPECT_EQ(journal(), (std::vector<std::string>{"C.onCreate", "C.onEnabled"}));
    step();
    EXPECT_EQ(journal().back(), "C.onFrame");
    EXPECT_EQ(journal()[2], "C.onFirstFrame");
}

// C is inactive itself, while K is active but sits under the inactive P. Neither was ever created,
// so destroying them has nothing to undo.
TEST_F(LifecycleTest, AnObjectDestroyedBeforeItWasEverActiveGetsNoHooks) {
    load(R"({"objects": [{"name": "C", "active": false,
                          "components": [{"type": "Recorder"}]},
                         {"name": "P", "active": false, "children": [
                             {"name": "K", "components": [{"type": "Recorder"}]}]}]})");
    step();
    ASSERT_TRUE(journal().empty());
    world->findObject("C")->destroy();
    world->findObject("P")->destroy();
    step();
    EXPECT_TRUE(journal().empty()) << "no onDisabled or onDestroyed without onCreate";
    EXPECT_EQ(world->findObject("C"), nullptr);
}

TEST_F(LifecycleTest, RuntimeAddGetsCreateAndEnableAtOnceAndFirstFrameBeforeNextFrame) {
    SceneObject& o = createObject("R");
    o.addComponent<Recorder>();
    EXPECT_EQ(journal(), (std::vector<std::string>{"R.onCreate", "R.onEnabled"}));
    step();
    EXPECT_EQ(journal(), (std::vector<std::string>{"R.onCreate", "R.onEnabled", "R.onFirstFrame",
                                                   "R.onFrame"}));
}

TEST_F(LifecycleTest, DisablingStopsFramesAndDeactivatingSendsDisabled) {
    SceneObject& parent = createObject("P");
    SceneObject& child = createObject("K", &parent);
    auto& rec = child.addComponent<Recorder>();
    step();
    rec.setEnabled(false);
    // The count is taken after disabling, so the three frames that follow must leave it as it is.
    int frames = rec.frames;
    stepFrames(3);
    EXPECT_EQ(rec.frames, frames);
    rec.setEnabled(true);
    step();
    EXPECT_EQ(rec.frames, frames + 1);
    journal().clear();
    parent.setActive(false);
    // The child's own flag stays true when its parent is deactivated; only the state derived from
    // the hierarchy changes. That is why activating the parent again is enough to enable the
    // child's component.
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    EXPECT_EQ(journal(), (std::vector<std::string>{"K.onDisabled"}));
    parent.setActive(true);
    EXPECT_EQ(journal().back(), "K.onEnabled");
}

TEST_F(LifecycleTest, DestroyIsDeferredAndEmptiesReferences) {
    SceneObject& parent = createObject("P");
    SceneObject& child = createObject("K", &parent);
    child.addComponent<Recorder>();
    Ref<SceneObject> ref(&child);
    step();
    journal().clear();
    // Destroying only marks the object: lookups by name skip it at once, but references stay
    // filled and no hook runs yet. The next step sends the child its onDisabled and onDestroyed
    // and empties the reference, which from then on throws when dereferenced.
    parent.destroy();
    EXPECT_TRUE(ref) << "still there until the end of the frame";
    EXPECT_EQ(scene().find("P"), nullptr) << "but no longer found";
    EXPECT_TRUE(journal().empty());
    step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(journal(), (std::vector<std::string>{"K.onDisabled", "K.onDestroyed"}));
    EXPECT_THROW(*ref, EngineError);
}

// The faulty component is created before the recorder and fails in both frames. Each failure is
// logged once, under the type and hook it came from.
TEST_F(LifecycleTest, ErrorInAHookIsLoggedAndTheFrameGoesOn) {
    SceneObject& a = createObject("A");
    auto& faulty = a.addComponent<Faulty>();
    auto& rec = createObject("B").addComponent<Recorder>();
    stepFrames(2);
    EXPECT_EQ(faulty.frames, 2) << "the component stays enabled";
    EXPECT_EQ(rec.frames, 2) << "the frame goes on";
    ASSERT_EQ(logTexts(LogLevel::Error).size(), 2u);
    EXPECT_EQ(logTexts(LogLevel::Error)[0],
              "NullReferenceError in Faulty.onFrame: reference to Target is empty or destroyed");
}

// Dependent brings a Recorder along, placed ahead of it in the list. On P the existing one is
// used, so there are two components and not three.
TEST_F(LifecycleTest, RequiredCompanionIsAddedFirstAndOnlyWhenMissing) {
    SceneObject& o = createObject("O");
    o.addComponent<Dependent>();
    ASSERT_EQ(o.components().size(), 2u);
    EXPECT_NE(dynamic_cast<Recorder*>(o.components()[0].get()), nullptr);
    SceneObject& p = createObject("P");
    p.addComponent<Recorder>();
    p.addComponent<Dependent>();
    EXPECT_EQ(p.components().size(), 2u);
}

TEST_F(LifecycleTest, LookupsInChildrenAreDepthFirstAndSkipInactiveUnlessAsked) {
    SceneObject& root = createObject("Root");
    SceneObject& a = createObject("A", &root);
    SceneObject& a1 = createObject("A1", &a);
    SceneObject& b = createObject("B", &root);
    // Components are added in the order B, A1, A, so the expected A, A1, B can only come from
    // walking the hierarchy.
    for (SceneObject* o : {&b, &a1, &a})
        o->addComponent<Recorder>();
    // This also hides A1, which is active itself but has an inactive parent.
    a.setActive(false);
    auto names = [](const std::vector<Recorder*>& list) {
        std::vector<std::string> out;
        for (auto* r : list)
            out.push_back(r->sceneObject().name());
        return out;
    };
    EXPECT_EQ(names(root.getComponentsInChildren<Recorder>()), (std::vector<std::string>{"B"}));
    EXPECT_EQ(names(root.getComponentsInChildren<Recorder>(true)),
              (std::vector<std::string>{"A", "A1", "B"}));
    EXPECT_EQ(root.getComponentInChildren<Recorder>()->sceneObject().name(), "B");
    EXPECT_EQ(scene().findComponent<Recorder>(true)->sceneObject().name(), "A");
}

} // namespace
