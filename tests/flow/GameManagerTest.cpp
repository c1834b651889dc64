/*
 * Drives a GameManager through small JSON scenes, stepping the world by 0.1 s frames and reading
 * back the overlay's alpha, the canvases' active flags and the log. A scene's set-up runs in the
 * first step, not in the load, so tests step once before they look. Fades then advance frame by
 * frame, and a fade-and-load moves on to the next scene after its fade-out. Errors raised while
 * the world steps are read from the log, whereas a direct call to ActivateCanvas throws to its
 * caller.
 */
#include "support/TempProject.h"

#include "flow/GameManager.h"
#include "flow/RegisterFlow.h"
#include "platform/Platform.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

using namespace refit;
using namespace refit::test;

namespace {

// A scene with a manager, its overlay below it and three canvases.
std::string managerScene(const std::string& managerFields, const std::string& name = "Manager",
                         bool withOverlay = true) {
    std::string overlay =
        withOverlay
            ? R"(, "children": [{"name": "Overlay", "components": [{"type": "Image", "color": [0, 0, 0, 0]}]}])"
            : "";
    // Doubled braces come out as single ones, and the three plain {} take the name, the extra
    // fields and the overlay in that order. Extra fields get a leading comma only when there are
    // some, since a trailing comma would break the JSON.
    return fmt::format(R"({{"objects": [
        {{"name": "{}", "components": [{{"type": "GameManager",
            "listOfAllCanvas": ["C0", "C1", "C2"] {}}}] {}}},
        {{"name": "C0", "components": [{{"type": "Canvas"}}]}},
        {{"name": "C1", "components": [{{"type": "Canvas"}}]}},
        {{"name": "C2", "components": [{{"type": "Canvas"}}]}}]}})",
                       name, managerFields.empty() ? "" : ", " + managerFields, overlay);
}

// The type registry, the log and the manager's singleton outlive a single test, while the world
// belongs to the fixture's project. The constructor therefore clears the log and the singleton, so
// that nothing left by an earlier test is counted here.
class GameManagerTest : public ::testing::Test {
protected:
    GameManagerTest() {
        registerPlatform(TypeRegistry::instance());
        registerFlow(TypeRegistry::instance());
        Log::instance().setEcho(false);
        Log::instance().clear();
        GameManager::singleton.reset();
    }
    // Loads the first scene of the list but does not step, which leaves the caller room to change
    // things such as the time scale before the set-up runs.
    World& open(std::vector<std::string> scenes) {
        World& w = project.open(scenes);
        w.loadScene(0);
        return w;
    }
    // Looked up afresh at each call, because a scene load can replace the manager. The path must
    // name an existing object, as the result is dereferenced unchecked.
    GameManager& manager(const char* path = "Manager") {
        return *project.world->findObject(path)->getComponent<GameManager>();
    }
    float overlayAlpha(const char* path = "Manager/Overlay") {
        return project.world->findObject(path)->getComponent<Image>()->color().a;
    }
    std::vector<bool> canvases() {
        std::vector<bool> out;
        for (const char* c : {"C0", "C1", "C2"})
            out.push_back(project.world->findObject(c)->activeSelf());
        return out;
    }
    std::vector<std::string> errors() { return Log::instance().texts(LogLevel::Error); }
    TempProject project;
};

TEST_F(GameManagerTest, SetUpFadesInFromOpaqueAndActivatesTheDefaultCanvasAtOnce) {
    World& w = open({managerScene(R"("fadeColor": [1, 0, 0, 0.2], "defaultCanvasIndex": 1)")});
    w.step(0.1f);
    // The set-up ran at the first frame: opaque fade colour written, then the canvas switched.
    EXPECT_FLOAT_EQ(overlayAlpha(), 1.0f);
    // Red comes from the configured fade colour, but its alpha of 0.2 is not used: the fade starts
    // at 1.
    EXPECT_EQ(w.findObject("Manager/Overlay")->getComponent<Image>()->color().r, 1.0f);
    EXPECT_EQ(canvases(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(manager().isFadingNow());
    std::vector<float> alphas;
    while (manager().isFadingNow()) {
        w.step(0.1f);
        alphas.push_back(overlayAlpha());
    }
    // t = 0.1 .. 0.9 are written; the last increment reaches 1 and writes nothing.
    ASSERT_EQ(alphas.size(), 10u);
    // Nine frames write 0.9 down to 0.1, and the tenth ends the fade without writing, so the last
    // two entries are both 0.1.
    EXPECT_NEAR(alphas[0], 0.9f, 1e-5f);
    EXPECT_NEAR(alphas.back(), 0.1f, 1e-5f) << "a fade-in ends slightly above 0";
}

TEST_F(GameManagerTest, FadeEdgeCases) {
    struct Case {
        const char* fields;
        float timeScale;
        int frames;
        bool fadingAfter;
        float alphaAfter;
    };
    const Case cases[] = {
        {R"("fadeDuration": 0)", 1, 2, false, 1.0f},        // the start alpha once, then it ends
        {R"("fadeDuration": 1)", 0, 20, true, 1.0f},        // time scale 0: no progress
        {R"("fadeOnLoadScene": false)", 1, 3, false, 0.0f}, // the authored alpha stays
    };
    for (auto& c : cases) {
        GameManagerTest::TearDown();
        // Drops the previous case's world, so each case starts with a fresh scene and a frame
        // count of its own.
        project.world.reset();
        World& w = open({managerScene(c.fields)});
        // Set before the first step, so the whole fade runs under this time scale.
        w.setTimeScale(c.timeScale);
        for (int i = 0; i < c.frames; ++i)
            w.step(0.1f);
        EXPECT_EQ(manager().isFadingNow(), c.fadingAfter) << c.fields;
        EXPECT_NEAR(overlayAlpha(), c.alphaAfter, 1e-6f) << c.fields;
        if (c.fadingAfter) {
            manager().FadeAndLoadScene(0);
            w.step(0.1f);
            // The count goes on from 20 to 21 in the same world. A load reports its progress as
            // Info lines, so an empty log shows that none began.
            EXPECT_EQ(w.frameCount(), c.frames + 1);
            EXPECT_TRUE(Log::instance().texts(LogLevel::Info).empty())
                << "a fade-and-load while fading is refused";
        }
    }
}

TEST_F(GameManagerTest, ActivateCanvasSwitchesExactlyOneOrNone) {
    World& w = open({managerScene(R"("fadeOnLoadScene": false)")});
    w.step(0.1f);
    struct Case {
        int index;
        std::vector<bool> active;
    };
    // The cases run on one another's result: from C2 alone to none, to C0 alone, to none again.
    // Valid indices are 0 to 2, and one outside them on either side switches all canvases off.
    for (const Case& c : {Case{2, {false, false, true}}, Case{-1, {false, false, false}},
                          Case{0, {true, false, false}}, Case{3, {false, false, false}}}) {
        manager().ActivateCanvas(c.index);
        EXPECT_EQ(canvases(), c.active) << c.index;
    }
}

TEST_F(GameManagerTest, MissingOverlayOrCanvasStopsWithANullReferenceError) {
    World& w = open({managerScene("", "Manager", false)});
    w.step(0.1f);
    EXPECT_EQ(errors(), (std::vector<std::string>{"NullReferenceError in GameManager.onFirstFrame: "
                                                  "reference to Image is empty or destroyed"}));
    // The overlay is needed before the canvases are switched, so the failed set-up leaves all
    // three as the scene file has them.
    EXPECT_EQ(canvases(), (std::vector<bool>{true, true, true})) << "the set-up stopped first";
    Log::instance().clear();
    manager().FadeAndLoadScene(0);
    EXPECT_FALSE(manager().isFadingNow());
    EXPECT_EQ(errors().size(), 1u);

    Log::instance().clear();
    // ActivateCanvas walks the list in order: C0 is switched off, the empty entry throws, and C2
    // is not reached. C1 itself stays active because only the manager's reference to it was
    // cleared.
    manager().listOfAllCanvas[1].reset();
    EXPECT_THROW(manager().ActivateCanvas(2), EngineError);
    EXPECT_EQ(canvases(), (std::vector<bool>{false, true, true}))
        << "canvases before the empty entry switched, those after it kept";
}

TEST_F(GameManagerTest, FadeAndLoadFadesOutThenLoadsOverFramesLoggingProgress) {
    World& w = open({managerScene(R"("fadeDuration": 0.5)"),
                     managerScene(R"("fadeDuration": 0.5, "defaultCanvasIndex": 2)", "Next")});
    w.step(0.1f);
    while (manager().isFadingNow())
        w.step(0.1f);
    manager().FadeAndLoadScene(1);
    manager().FadeAndLoadScene(1); // ignored: a fade runs
    while (w.findObject("Next") == nullptr)
        w.step(0.1f);
    // Each progress value appears once, which also shows that the second request did not start a
    // load of its own.
    EXPECT_EQ(Log::instance().texts(LogLevel::Info), (std::vector<std::string>{"0", "0.9"}));
    // The new scene's manager set it up in the frame it arrived in.
    EXPECT_EQ(canvases(), (std::vector<bool>{false, false, true}));
    EXPECT_FLOAT_EQ(overlayAlpha("Next/Overlay"), 1.0f);
    w.step(0.1f);
    // One 0.1 s frame of a 0.5 s fade is a fifth of the way, so alpha falls from 1 to 0.8.
    EXPECT_NEAR(overlayAlpha("Next/Overlay"), 0.8f, 1e-5f);
    EXPECT_TRUE(errors().empty());
}

TEST_F(GameManagerTest, AnIndexThatCannotLoadLeavesTheOverlayNearlyOpaqueAndAcceptsAnother) {
    World& w = open({managerScene(R"("fadeDuration": 0.5)")});
    w.step(0.1f);
    while (manager().isFadingNow())
        w.step(0.1f);
    manager().FadeAndLoadScene(5);
    // The fade-out takes five frames at this duration, so eight leave time for the load to be
    // tried and to fail.
    for (int i = 0; i < 8; ++i)
        w.step(0.1f);
    EXPECT_EQ(errors(),
              (std::vector<std::string>{
                  "Scene with build index 5 cannot be loaded: the build's scene list has 1 scenes",
                  "NullReferenceError in GameManager.FadeAndLoadRoutine: reference to the scene "
                  "load operation is empty or destroyed"}));
    // From the fade-in's last alpha 0.2 in steps of 0.16: 0.84 is the last one written.
    EXPECT_NEAR(overlayAlpha(), 0.84f, 1e-5f) << "a fade-out ends slightly below 1";
    EXPECT_FALSE(manager().isFadingNow());
    // The failed routine has cleared the fading state, otherwise this request would be ignored.
    // The state is set within the call, before any step.
    manager().FadeAndLoadScene(0);
    EXPECT_TRUE(manager().isFadingNow());
}

TEST_F(GameManagerTest, ASecondManagerGivesWayToTheOneInCharge) {
    World& w = open({managerScene(R"("onlyOneInstance": true, "fadeOnLoadScene": false)")});
    w.step(0.1f);
    Scene& extra = w.createScene("Extra");
    SceneObject& second = extra.createObject("Second");
    auto& duplicate = second.addComponent<GameManager>();
    // The fields are set before the next step, so the second manager meets its first frame already
    // marked as one that tolerates no other.
    duplicate.onlyOneInstance = true;
    duplicate.fadeOnLoadScene = false;
    w.step(0.1f);
    w.step(0.1f);
    EXPECT_EQ(w.findObject("Second"), nullptr);
    EXPECT_EQ(GameManager::singleton.get(), &manager());
}

TEST_F(GameManagerTest, PersistentManagerSetsUpEveryLaterSceneButNotItsFirst) {
    World& w =
        open({managerScene(R"("dontDestroyOnLoad": true, "onlyOneInstance": true)"),
              managerScene(R"("dontDestroyOnLoad": true, "onlyOneInstance": true)", "Other")});
    w.step(0.1f);
    // Alpha 0 is the value in the scene file. A set-up would have written 1, and would have left
    // at most one canvas active.
    EXPECT_FLOAT_EQ(overlayAlpha(), 0.0f) << "no set-up in the scene it starts in";
    EXPECT_EQ(canvases(), (std::vector<bool>{true, true, true}));
    // With a fade of 0.2 s, the ten frames below cover the fade-out, the load and the new scene's
    // fade-in.
    manager().fadeDuration = 0.2f;
    manager().FadeAndLoadScene(1);
    for (int i = 0; i < 10; ++i)
        w.step(0.1f);
    SceneObject* kept = w.findObject("Manager");
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->persistent());
    EXPECT_EQ(GameManager::singleton.get(), kept->getComponent<GameManager>());
    // The new scene's own manager registers for later loads only; it is not in charge.
    EXPECT_NE(w.findObject("Other"), nullptr);
}

} // namespace
