/*
 * Looks for signs of a visitor on each animate call and, once the idle limit is reached, sends the
 * world back to scene 0. lastActivity_ holds the real time of the last sign; input, a playing clip
 * and the reset itself move it forward. The language in use when the system was built is put back
 * before the load is asked for, so that the first scene comes up in it.
 */
#include "flow/IdleReset.h"

#include "flow/GameManager.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/video/VideoSystem.h"

namespace refit {

namespace {
bool visitorActive(const Input& input) {
    if (input.touchCount() > 0 || !input.pointerEvents().empty() ||
        input.axis("Mouse ScrollWheel") != 0)
        return true;
    for (int b = 0; b < Input::ButtonCount; ++b)
        if (input.buttonHeld(b) || input.buttonPressed(b) || input.buttonReleased(b))
            return true;
    return false;
}
} // namespace

double IdleReset::idleTime() const {
    return world_.time().realTime - lastActivity_;
}

void IdleReset::animate() {
    double now = world_.time().realTime;
    if (Input* input = world_.findSystem<Input>(); input && visitorActive(*input))
        lastActivity_ = now;
    // A visitor watching a clip touches nothing and is still there.
    if (VideoSystem* video = world_.findSystem<VideoSystem>(); video && video->anyPlaying())
        lastActivity_ = now;
    int limit = world_.project().settings.idleSeconds;
    // With a limit of 90, a last sign at 100 s holds the reset off until 190 s; a limit of zero or
    // less turns it off.
    if (limit <= 0 || now - lastActivity_ < limit)
        return;
    // Whatever happens next, the timer starts again: one reset per idle spell.
    lastActivity_ = now;
    Scene* scene = world_.activeScene();
    if (world_.project().scenes.empty() || !scene || scene->buildIndex() == 0)
        return;
    logInfo("No visitor for {} s: back to the first scene", limit);
    if (world_.project().settings.language != language_) {
        Project project = world_.project();
        project.settings.language = language_;
        world_.setProject(std::move(project));
    }
    GameManager* manager = GameManager::singleton.get();
    // The singleton is filled only by managers that use onlyOneInstance, so others are looked up
    // in the world.
    if (!manager)
        manager = world_.findComponent<GameManager>();
    if (manager && manager->isActiveAndEnabled())
        manager->FadeAndLoadScene(0);
    else
        world_.loadSceneAsync(0, LoadMode::Single);
}

} // namespace refit
