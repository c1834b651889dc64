/*
 * Checks loading by a running world: scenes replaced in the background, project files, texts
 * looked up by language, and the cloning of an object tree. SceneLoadTest gives its world a real
 * folder on disk with two scenes, which tests overwrite or extend before the load that reads them.
 * A load can fail in two ways: loadProject throws SceneLoadError to its caller, whereas
 * loadSceneAsync writes to the log and leaves the current scene in place. The log and the journal
 * are shared by the whole process, so the fixture clears them before a test counts their entries.
 * CloneTest needs no files and builds its objects in code.
 */
#include "platform/Recorder.h"
#include "support/TestWorld.h"

#include "platform/Platform.h"
#include "platform/scene/SceneFile.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace refit;
using namespace refit::test;

namespace {

namespace fs = std::filesystem;

class SceneLoadTest : public ::testing::Test {
protected:
    SceneLoadTest() {
        registerPlatform(TypeRegistry::instance());
        registerTestTypes();
        Log::instance().setEcho(false);
        Log::instance().clear();
        journal().clear();
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("refit-load-" + std::to_string(::getpid()));
        fs::create_directories(dir / "scenes");
        write("scenes/a.json",
              R"({"objects": [{"name": "A", "components": [{"type": "Recorder"}]}]})");
        write("scenes/b.json",
              R"({"objects": [{"name": "B", "components": [{"type": "Recorder"}]}]})");
        world = std::make_unique<World>(dir.string());
        Project p;
        // The position in this list is the build index: 0 loads a.json and 1 loads b.json.
        p.scenes = {"scenes/a.json", "scenes/b.json"};
        world->setProject(p);
    }
    ~SceneLoadTest() override {
        // Members are destroyed only after this body has run, so the world is ended by hand to
        // make sure it is gone before its folder is removed.
        world.reset();
        fs::remove_all(dir);
    }
    void write(const std::string& path, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the next line can load it. Existing content is replaced, but a missing folder is
        // not created; a test that writes elsewhere has to create the folder first.
        std::ofstream(dir / path) << text;
    }
    fs::path dir;
    std::unique_ptr<World> world;
};

TEST_F(SceneLoadTest, BackgroundLoadReportsProgressAndReplacesTheSceneBeforeTheLoadedReport) {
    world->loadScene(0);
    world->step(0.016f);
    SceneObject* keeper = world->findObject("A");
    world->keepAcrossLoads(*keeper);
    SceneObject& other = world->activeScene()->createObject("Other");
    // A Ref turns false once its object is destroyed, so it can be asked after the load, when the
    // plain reference "other" may no longer be used.
    Ref<SceneObject> otherRef(&other);
    // The listener looks at the world at the moment of the report; asking after the load would
    // only show the final state, in which Other is already gone.
    world->sceneLoaded.add([&](Scene& s, LoadMode) {
        journal().push_back("loaded " + s.name() + (world->findObject("A") ? " with A" : "") +
                            (otherRef ? ", Other still there" : ""));
    });
    auto op = world->loadSceneAsync(1);
    ASSERT_TRUE(op);
    std::vector<float> progress;
    // Progress is noted before each step: 0 before the first, 0.9 before the second, and after the
    // second the operation is done, so 1 is never recorded. A change in how many steps a load
    // takes changes this list.
    while (!op->isDone()) {
        progress.push_back(op->progress());
        world->step(0.016f);
    }
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.9f}));
    EXPECT_NE(world->findObject("B"), nullptr);
    EXPECT_TRUE(keeper->persistent());
    // The kept object does not keep its old scene in the list: only the new one remains.
    EXPECT_EQ(world->scenes().size(), 1u);
    EXPECT_EQ(world->activeScene()->buildIndex(), 1);
    // Both the kept object and the replaced scene's others exist during the report; only the
    // kept one outlives the load.
    EXPECT_NE(std::find(journal().begin(), journal().end(), "loaded b with A, Other still there"),
              journal().end());
    EXPECT_FALSE(otherRef);
}

TEST_F(SceneLoadTest, AnIndexOutsideTheListIsReportedAndGivesNoOperation) {
    // With two scenes the valid indexes are 0 and 1, so 2 is the first one past the end. The
    // caller gets null and has to test for it; the reason is found only in the log.
    EXPECT_EQ(world->loadSceneAsync(2), nullptr);
    EXPECT_EQ(Log::instance().texts(LogLevel::Error),
              (std::vector<std::string>{"Scene with build index 2 cannot be loaded: the build's "
                                        "scene list has 2 scenes"}));
}

TEST_F(SceneLoadTest, ABrokenSceneFileFailsTheLoadAndKeepsTheCurrentScene) {
    world->loadScene(0);
    // Overwritten after the project was set, so the load has to read the file as it is now and not
    // as it was when the world was set up.
    write("scenes/b.json", R"({"objects": [{"name": "B", "components": [{"type": "Nope"}]}]})");
    auto op = world->loadSceneAsync(1);
    world->step(0.016f);
    // A failed load is also done, so waiting for isDone alone does not tell whether the new scene
    // is there; failed has to be asked as well.
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_NE(world->findObject("A"), nullptr);
    ASSERT_EQ(Log::instance().texts(LogLevel::Error).size(), 1u);
    EXPECT_EQ(Log::instance().texts(LogLevel::Error)[0],
              "scenes/b.json: /objects/0/components/0/type: unknown component "
              "type \"Nope\"");
}

TEST_F(SceneLoadTest, AProjectListingAMissingSceneIsRefusedWhenItLoads) {
    // The first scene exists and the second does not, so the location /scenes/1 shows that each
    // entry is looked for on disk when the project is read, before anyone asks for that scene.
    write("project.json", R"({"scenes": ["scenes/a.json", "scenes/missing.json"]})");
    try {
        SceneFile::loadProject(world->assets());
        FAIL() << "the project loaded";
    } catch (const SceneLoadError& e) {
        EXPECT_STREQ(e.what(), "project.json: /scenes/1: no scene file "
                               "\"scenes/missing.json\"");
    }
}

TEST_F(SceneLoadTest, ProjectSettingsAreReadAndUnknownOnesRefused) {
    write("project.json", R"({"scenes": ["scenes/a.json"], "settings": {"screen": {"width": 1081},
        "quality": {"antiAliasing": 4, "smoothEdges": 1}, "video": {"mediaFolders": ["/srv/media", "../clips"]},
        "kiosk": {"language": "fr", "idleSeconds": 120}}})");
    Project p = SceneFile::loadProject(world->assets());
    EXPECT_EQ(p.settings.screenWidth, 1081);
    EXPECT_EQ(p.settings.mediaFolders, (std::vector<std::string>{"/srv/media", "../clips"}));
    // Compared with a fresh ProjectSettings and not with a number, so the test stays right when
    // the default changes.
    EXPECT_EQ(p.settings.screenHeight, ProjectSettings{}.screenHeight) << "left at its default";
    EXPECT_EQ(p.settings.antiAliasing, 4);
    EXPECT_EQ(p.settings.smoothEdges, 1);
    EXPECT_EQ(p.settings.language, "fr");
    EXPECT_EQ(p.settings.idleSeconds, 120);

    struct Case {
        const char* settings;
        const char* message;
    };
    // Range limits are inclusive where the message gives them, so 16384 is refused for a height of
    // at most 8192. A switch is the number 0 or 1, and true is not converted. The language is held
    // to the form of a tag, as it selects a file in the strings folder, while a media folder may
    // lie outside the project, as "../clips" does above.
    const Case cases[] = {
        {R"({"screen": {"width": "wide"}})",
         "/settings/screen/width: expected a whole number from 16 to 8192"},
        {R"({"screen": {"height": 16384}})",
         "/settings/screen/height: expected a whole number from 16 to 8192"},
        {R"({"screen": {"width": 1e400}})", "line 1, column 64: the number \"1e400\" is beyond "
                                            "the range of a double"},
        {R"({"video": {"mediaFolders": "/srv"}})",
         "/settings/video/mediaFolders: expected a list of folder paths"},
        {R"({"video": {"mediaFolders": [""]}})",
         "/settings/video/mediaFolders/0: expected a folder path"},
        {R"({"screen": {"depth": 2}})", "/settings/screen/depth: unknown screen setting \"depth\""},
        {R"({"sceen": {}})", "/settings/sceen: unknown settings group \"sceen\""},
        {R"({"quality": 4})", "/settings/quality: expected an object"},
        {R"({"quality": {"smoothEdges": true}})",
         "/settings/quality/smoothEdges: expected a whole number from 0 to 1"},
        {R"({"kiosk": {"language": "../fr"}})",
         "/settings/kiosk/language: expected a language tag such as \"en\" or \"fr\""},
        {R"({"kiosk": {"idleSeconds": -1}})",
         "/settings/kiosk/idleSeconds: expected a whole number from 0 to 86400"},
    };
    for (const auto& c : cases) {
        // The text in front of each case is 42 characters long and counts towards the column:
        // 1e400 is at character 22 of its settings, hence column 64.
        write("project.json",
              std::string(R"({"scenes": ["scenes/a.json"], "settings": )") + c.settings + "}");
        try {
            SceneFile::loadProject(world->assets());
            // Unlike FAIL, which leaves the test function, this records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "no error for " << c.settings;
        } catch (const SceneLoadError& e) {
            EXPECT_EQ(e.what(), std::string("project.json: ") + c.message);
        }
    }
}

// The language comes from the project; texts in scene data that name a key are the language's,
// in every kind of text field, and a missing key shows the key itself.
TEST_F(SceneLoadTest, TextsNamingAStringKeyAreTheProjectLanguages) {
    fs::create_directories(dir / "strings");
    write("strings/en.json", R"({"attract.title": "Refitted"})");
    write("strings/fr.json", R"({"attract.title": "Remonté"})");
    // Title names a key both languages have and Other one that neither has. Plain lacks the colon
    // of "@string:", so its text is ordinary and must stay as written.
    write("scenes/t.json", R"({"objects": [{"name": "Title", "components": [
        {"type": "Text", "text": "@string:attract.title", "font": "fonts/a.ttf"}]},
        {"name": "Other", "components": [{"type": "Text", "text": "@string:nowhere"}]},
        {"name": "Plain", "components": [{"type": "Text", "text": "@stringy"}]},
        {"name": "Caller", "components": [{"type": "Recorder", "fired": [
            {"target": "Plain#Text", "op": "SetText", "arg": "@string:attract.title"}]}]}]})");
    struct Case {
        const char* language;
        const char* title;
    };
    for (const Case& c : {Case{"en", "Refitted"}, Case{"fr", "Remonté"}}) {
        SCOPED_TRACE(c.language);
        Project p = world->project();
        p.settings.language = c.language;
        // The language has to be set before the load, since the text fields are expected to hold
        // the translated words as soon as loadScene returns.
        world->setProject(p);
        world->loadScene("scenes/t.json");
        EXPECT_EQ(world->findObject("Title")->getComponent<Text>()->text, c.title);
        EXPECT_EQ(world->findObject("Title")->getComponent<Text>()->font, "fonts/a.ttf");
        EXPECT_EQ(world->findObject("Other")->getComponent<Text>()->text, "nowhere");
        // This holds in the second pass too, although Fire overwrote the text in the first:
        // loading the scene again starts from the file.
        EXPECT_EQ(world->findObject("Plain")->getComponent<Text>()->text, "@stringy");
        // Deeper in a field's value too: a listener's argument.
        world->findObject("Caller")->getComponent<Recorder>()->Fire();
        EXPECT_EQ(world->findObject("Plain")->getComponent<Text>()->text, c.title);
    }
}

class CloneTest : public WorldTest {
protected:
    CloneTest() { registerTestTypes(); }
};

TEST_F(CloneTest, ReferencesInsideTheCopyAreRemappedAndOthersKept) {
    SceneObject& outside = createObject("Outside");
    SceneObject& root = createObject("Root");
    root.setLocalPosition({1, 2, 3});
    SceneObject& leaf = createObject("Leaf", &root);
    auto& a = root.addComponent<Recorder>();
    auto& b = leaf.addComponent<Recorder>();
    a.label = "a";
    a.target = &leaf;
    a.peer = &b;
    // One reference leads out of the copied tree and one stays inside it. The first must still
    // point at the original Outside, the second at the new leaf, and their order in the list must
    // not change.
    a.targets = {&outside, &leaf};
    // A listener's target is a reference like any other, but lies deeper, inside the signal's
    // value, and has to be remapped as well.
    a.fired.addAuthored({Ref<EngineObject>(&b), "Ping", std::nullopt});
    journal().clear();

    SceneObject& copy = world->clone(root);
    ASSERT_EQ(copy.childCount(), 1u);
    SceneObject& copyLeaf = copy.child(0);
    auto* ca = copy.getComponent<Recorder>();
    auto* cb = copyLeaf.getComponent<Recorder>();
    EXPECT_EQ(ca->label, "a");
    EXPECT_EQ(ca->target.get(), &copyLeaf);
    EXPECT_EQ(ca->peer.get(), cb);
    EXPECT_EQ(ca->targets[0].get(), &outside);
    EXPECT_EQ(ca->targets[1].get(), &copyLeaf);
    EXPECT_EQ(copy.localPosition(), Vec3(1, 2, 3));
    journal().clear();
    ca->Fire();
    EXPECT_EQ(journal(), (std::vector<std::string>{"Leaf.Ping"}));
    EXPECT_EQ(cb->sceneObject().parent(), &copy);
}

} // namespace
