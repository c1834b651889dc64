/*
 * Checks when an unattended world goes back to its first scene, by running real time forward in
 * 0.1 s frames and looking at the active scene's build index. The fixture installs IdleReset and
 * then shows scene 1, so index 1 means still waiting and index 0 means reset. Input and a playing
 * clip put the reset off. It goes through a GameManager's fade if the scene has one and loads
 * directly if not.
 */
#include "flow/IdleReset.h"

#include "flow/GameManager.h"
#include "flow/RegisterFlow.h"
#include "platform/Platform.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/video/RegisterVideo.h"
#include "platform/video/VideoPlayer.h"
#include "support/TempProject.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace refit;
using namespace refit::test;

namespace {

constexpr const char* Plain = R"({"objects": [{"name": "Plain"}]})";
constexpr const char* Managed = R"({"objects": [{"name": "Manager",
    "components": [{"type": "GameManager", "fadeDuration": 0.5}],
    "children": [{"name": "Overlay", "components": [{"type": "Image", "color": [0, 0, 0, 0]}]}]}]})";

class IdleResetTest : public ::testing::Test {
protected:
    IdleResetTest() {
        registerPlatform(TypeRegistry::instance());
        registerFlow(TypeRegistry::instance());
        Log::instance().setEcho(false);
        Log::instance().clear();
        GameManager::singleton.reset();
    }
    // A project of the first scene and the one given, idle after idleSeconds, showing the second.
    World& open(const char* second, int idleSeconds) {
        World& w = project.open({Plain, second});
        // The settings are edited on a copy and handed back before the install, so IdleReset finds
        // the idle time in place.
        Project p = w.project();
        p.settings.idleSeconds = idleSeconds;
        w.setProject(p);
        IdleReset::install(w);
        w.loadScene(1);
        return w;
    }
    // Steps 0.1 s frames until the real time reaches seconds.
    void until(double seconds) {
        // The small tolerance keeps a sum of 0.1 s steps that lands a hair under the target from
        // costing one more frame.
        while (project.world->time().realTime < seconds - 1e-9)
            project.world->step(0.1f);
    }
    int shown() { return project.world->activeScene()->buildIndex(); }
    TempProject project;
};

TEST_F(IdleResetTest, AfterTheIdleTimeTheManagerFadesBackToTheFirstScene) {
    World& w = open(Managed, 5);
    until(2);
    GameManager& manager = *w.findObject("Manager")->getComponent<GameManager>();
    EXPECT_FALSE(manager.isFadingNow()) << "the fade-in of the load is over";
    until(4.9);
    EXPECT_FALSE(manager.isFadingNow());
    // At 5.2 s the 0.5 s fade-out has begun but not finished, so the old scene is still the active
    // one. By 6.5 s the load is done as well.
    until(5.2);
    EXPECT_TRUE(manager.isFadingNow()) << "the reset goes through the manager's fade";
    EXPECT_EQ(shown(), 1);
    until(6.5);
    EXPECT_EQ(shown(), 0);
    // Only the first Info line is compared, because the manager's load logs its progress after it.
    EXPECT_EQ(Log::instance().texts(LogLevel::Info).front(),
              "No visitor for 5 s: back to the first scene");
    until(20);
    EXPECT_EQ(shown(), 0) << "the first scene stays";
}

TEST_F(IdleResetTest, TouchesAndClicksPutTheResetOff) {
    struct Case {
        const char* name;
        void (*press)(Input&);
        void (*release)(Input&);
    };
    const Case cases[] = {
        {"click",
         [](Input& in) {
             in.pointerDown({10, 10});
         },
         [](Input& in) {
             in.pointerUp({10, 10});
         }},
        {"touch",
         [](Input& in) {
             in.touchDown(1, {10, 10});
         },
         [](Input& in) { in.touchUp(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world starts the real time at zero again, which the absolute times below rely on.
        project.world.reset();
        World& w = open(Plain, 5);
        until(3);
        // The press and release fall at about 3 to 3.1 s, which moves the reset from 5 s to about
        // 8.1 s. The checks at 7.9 s and 9 s lie on either side of it.
        c.press(Input::of(w));
        w.step(0.1f);
        c.release(Input::of(w));
        until(7.9);
        EXPECT_EQ(shown(), 1) << "5 s from the last touch have not passed";
        until(9);
        EXPECT_EQ(shown(), 0) << "loaded directly without a manager";
    }
}

TEST_F(IdleResetTest, APlayingClipKeepsTheSceneUntilItEnds) {
    // The player's path is relative to the project, so the clip is copied into the temporary one.
    std::filesystem::create_directories(project.dir() / "clips");
    std::filesystem::copy_file(std::filesystem::path(REFIT_ASSETS_DIR) / "clips/clip0.mp4",
                               project.dir() / "clips/clip0.mp4");
    World& w = open(Plain, 5);
    registerVideo(TypeRegistry::instance());
    auto& player = w.activeScene()->createObject("Video").addComponent<VideoPlayer>();
    player.setUrl("clips/clip0.mp4");
    player.Play();
    until(12);
    EXPECT_EQ(shown(), 1) << "watching for longer than the idle time";
    // A paused player no longer holds the scene. The idle time counts from here, at 12 s, so the
    // reset is due at about 17 s.
    player.Pause();
    until(16.9);
    EXPECT_EQ(shown(), 1);
    until(18);
    EXPECT_EQ(shown(), 0);
}

TEST_F(IdleResetTest, TheNextVisitorGetsTheStartingLanguageBack) {
    World& w = open(Managed, 5);
    Project p = w.project();
    // Changed after open has installed IdleReset, so this is not the language to return to. Both
    // the project's setting and the asset store must be back at "en" after the reset.
    p.settings.language = "fr"; // the visitor's choice
    w.setProject(p);
    until(7);
    EXPECT_EQ(w.assets().language(), "en");
    EXPECT_EQ(w.project().settings.language, "en");
}

TEST_F(IdleResetTest, ZeroSecondsNeverResets) {
    // An idle time of 0 turns the reset off rather than making it immediate.
    open(Plain, 0);
    until(200);
    EXPECT_EQ(shown(), 1);
}

} // namespace
