/*
 * Checks that choosing a language at run time updates the asset store and the project settings,
 * then loads the active scene again so that its "@string:" texts resolve from the other table. The
 * fixture writes two small string tables and a two-scene project, opened with or without a
 * GameManager. One test follows a switch along both routes; the other shows that a refused or
 * repeated choice leaves the scene alone.
 */
#include "flow/LanguageSwitch.h"

#include "flow/GameManager.h"
#include "flow/RegisterFlow.h"
#include "platform/Platform.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/ui/Text.h"
#include "support/TempProject.h"

#include <gtest/gtest.h>

using namespace refit;
using namespace refit::test;

namespace {

class LanguageSwitchTest : public ::testing::Test {
protected:
    LanguageSwitchTest() {
        registerPlatform(TypeRegistry::instance());
        registerFlow(TypeRegistry::instance());
        Log::instance().setEcho(false);
        Log::instance().clear();
        // The singleton is static and outlives a single test, so a manager from an earlier one
        // must not be found here.
        GameManager::singleton.reset();
        project.write("strings/en.json", R"({"title": "The stone"})");
        project.write("strings/fr.json", R"({"title": "La pierre"})");
    }
    World& open(bool withManager) {
        // The fragment starts with a comma because it is spliced into the objects array right
        // after Title; the empty string leaves a valid array of one.
        std::string manager = withManager
                                  ? R"(, {"name": "Manager", "components": [{"type": "GameManager",
                "fadeDuration": 0.5}], "children": [{"name": "Overlay",
                "components": [{"type": "Image", "color": [0, 0, 0, 0]}]}]})"
                                  : "";
        World& w = project.open({R"({"objects": [{"name": "Other"}]})",
                                 R"({"objects": [{"name": "Title", "components": [
            {"type": "Text", "text": "@string:title"}, {"type": "LanguageSwitch"}]})" +
                                     manager + "]}"});
        // Title is in scene 1, not 0, so a reload that went to the first scene would be noticed.
        w.loadScene(1);
        return w;
    }
    std::string title() { return project.world->findObject("Title")->getComponent<Text>()->text; }
    LanguageSwitch& languageSwitch() {
        return *project.world->findObject("Title")->getComponent<LanguageSwitch>();
    }
    TempProject project;
};

TEST_F(LanguageSwitchTest, TheSceneIsShownAgainInTheChosenLanguage) {
    for (bool withManager : {false, true}) {
        SCOPED_TRACE(withManager ? "through the manager's fade" : "loaded directly");
        project.world.reset();
        World& w = open(withManager);
        w.advance(1, 0.1f);
        EXPECT_EQ(title(), "The stone");
        languageSwitch().SetLanguage("fr");
        // Both copies of the language change within the call, before any frame runs; the text on
        // screen follows only once the world advances.
        EXPECT_EQ(w.assets().language(), "fr");
        EXPECT_EQ(w.project().settings.language, "fr");
        w.advance(2, 0.1f);
        EXPECT_EQ(title(), "La pierre");
        EXPECT_EQ(w.activeScene()->buildIndex(), 1);
    }
}

TEST_F(LanguageSwitchTest, ABadNameOrTheSameLanguageChangesNothing) {
    World& w = open(false);
    w.step(0.1f);
    // A mark that a load of the scene again would undo.
    w.findObject("Title")->getComponent<Text>()->text = "marked";
    languageSwitch().SetLanguage("../fr");
    languageSwitch().SetLanguage("en");
    w.advance(1, 0.1f);
    EXPECT_EQ(title(), "marked") << "the scene was not loaded again";
    EXPECT_EQ(w.assets().language(), "en");
    // Exactly one error is expected: the malformed name is reported, while choosing the current
    // language is silent.
    EXPECT_EQ(Log::instance().texts(LogLevel::Error),
              (std::vector<std::string>{
                  "LanguageSwitch: \"../fr\" is not a language tag (expected \"en\", \"fr\"...)"}));
}

} // namespace
