/*
 * Changes the project's language and reloads the active scene so that its content follows. The
 * project is updated before the reload is asked for, since the load must already find the new
 * language.
 */
#include "flow/LanguageSwitch.h"

#include "flow/GameManager.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/scene/World.h"

namespace refit {

void LanguageSwitch::bind(TypeBuilder<LanguageSwitch>& t) {
    t.op("SetLanguage", &LanguageSwitch::SetLanguage);
}

void LanguageSwitch::SetLanguage(const std::string& language) {
    if (!isLanguageTag(language)) {
        logError("LanguageSwitch: \"{}\" is not a language tag (expected \"en\", \"fr\"...)",
                 language);
        return;
    }
    World& w = world();
    if (w.assets().language() == language)
        return;
    // The project is copied, changed and set again whole, which keeps its other settings.
    Project project = w.project();
    project.settings.language = language;
    w.setProject(std::move(project));
    logInfo("Language: {}", language);
    Scene* scene = w.activeScene();
    if (!scene || scene->buildIndex() < 0)
        return; // a scene outside the build list cannot be loaded again by index
    GameManager* manager = GameManager::singleton.get();
    if (!manager)
        manager = w.findComponent<GameManager>();
    // Without a manager that is active and enabled to run the fade, the scene is loaded directly.
    if (manager && manager->isActiveAndEnabled())
        manager->FadeAndLoadScene(scene->buildIndex());
    else
        w.loadSceneAsync(scene->buildIndex(), LoadMode::Single);
}

} // namespace refit
