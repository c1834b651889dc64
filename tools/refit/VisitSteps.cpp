/*
 * Adds the "scene" step to the script runner. The step turns a scene file name or a number into an
 * index of the project's scene list, then changes scene through an active GameManager or, failing
 * that, by an asynchronous load.
 */
#include "refit/VisitSteps.h"

#include "flow/GameManager.h"
#include "platform/runner/ScriptRunner.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace refit::host {

void registerVisitSteps() {
    ScriptRunner::registerStep("scene", [](ScriptRunner& runner, const nlohmann::json& step) {
        ScriptRunner::allowKeys(step, {"scene"});
        const auto& scenes = runner.world().project().scenes;
        int index = -1;
        if (step["scene"].is_string()) {
            // The match is on the whole text, and a scene listed twice resolves to its first
            // entry.
            auto found = std::find(scenes.begin(), scenes.end(), step["scene"].get<std::string>());
            if (found == scenes.end())
                throw ScriptError(fmt::format("\"scene\": {} is not in the project's scene list",
                                              step["scene"].dump()));
            index = static_cast<int>(found - scenes.begin());
        } else if (step["scene"].is_number_integer()) {
            index = step["scene"].get<int>();
            // With a list of 3, indexes 0 to 2 pass; -1 and 3 stop here, before a load is asked
            // for.
            if (index < 0 || index >= static_cast<int>(scenes.size()))
                throw ScriptError(fmt::format("\"scene\": {} is not a scene of the project's "
                                              "list of {}",
                                              index, scenes.size()));
        } else {
            throw ScriptError("\"scene\" names a scene file of the project or its index");
        }
        GameManager* manager = GameManager::singleton.get();
        if (!manager)
            manager = runner.world().findComponent<GameManager>();
        if (manager && manager->isActiveAndEnabled())
            manager->FadeAndLoadScene(index);
        else
            runner.world().loadSceneAsync(index, LoadMode::Single);
    });
}

} // namespace refit::host
