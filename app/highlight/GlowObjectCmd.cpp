/*
 * StartGlow and StopGlow set the target and enable the component; onFrame moves the current colour
 * and disables the component on arrival. The result leaves only through CurrentColor and
 * Renderers.
 */
#include "highlight/GlowObjectCmd.h"

#include "highlight/GlowController.h"
#include "highlight/detail/GlowFade.h"
#include "platform/scene/World.h"

namespace refit {

void GlowObjectCmd::bind(TypeBuilder<GlowObjectCmd>& t) {
    t.field("GlowColor", &GlowObjectCmd::GlowColor)
        .field("LerpFactor", &GlowObjectCmd::LerpFactor)
        .property("CurrentColor", &GlowObjectCmd::CurrentColor)
        .property("Renderers", &GlowObjectCmd::Renderers)
        .op("StartGlow", &GlowObjectCmd::StartGlow)
        .op("StopGlow", &GlowObjectCmd::StopGlow);
}

void GlowObjectCmd::StartGlow() {
    _targetColor = GlowColor;
    setEnabled(true);
}

void GlowObjectCmd::StopGlow() {
    _targetColor = {0, 0, 0, 1};
    setEnabled(true);
}

void GlowObjectCmd::onFirstFrame() {
    renderers_.clear();
    for (Renderer* r : sceneObject().getComponentsInChildren<Renderer>())
        renderers_.emplace_back(r);
    // Registered after the list is filled, so Renderers() is complete by the time the controller
    // gets this object.
    GlowController::RegisterObject(*this);
}

void GlowObjectCmd::onFrame() {
    // At LerpFactor 10 and a frame of 0.02 s the fraction is 0.2: a channel going from 0 to 1
    // reads 0.2, then 0.36. Frames longer than 0.1 s land on the target at once.
    _currentColor =
        detail::glowFadeStep(_currentColor, _targetColor, world().time().deltaTime * LerpFactor);
    if (_currentColor == _targetColor)
        setEnabled(false);
}

} // namespace refit
