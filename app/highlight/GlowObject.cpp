/*
 * StartGlow and StopGlow only choose a target colour and enable the component. onFrame then steps
 * towards that target, writes the colour into the materials gathered on the first frame, and
 * disables the component on arrival.
 */
#include "highlight/GlowObject.h"

#include "highlight/detail/GlowFade.h"
#include "platform/scene/World.h"

namespace refit {

void GlowObject::bind(TypeBuilder<GlowObject>& t) {
    t.field("GlowColor", &GlowObject::GlowColor)
        .field("LerpFactor", &GlowObject::LerpFactor)
        .property("CurrentColor", &GlowObject::CurrentColor)
        .property("Renderers", &GlowObject::Renderers)
        .op("StartGlow", &GlowObject::StartGlow)
        .op("StopGlow", &GlowObject::StopGlow);
}

void GlowObject::StartGlow() {
    _targetColor = GlowColor;
    setEnabled(true);
}

void GlowObject::StopGlow() {
    // Alpha 1 is part of the target, so a StopGlow from the initial {0, 0, 0, 0} still runs a fade
    // of alpha alone.
    _targetColor = {0, 0, 0, 1};
    setEnabled(true);
}

void GlowObject::onFirstFrame() {
    renderers_.clear();
    for (Renderer* r : sceneObject().getComponentsInChildren<Renderer>())
        renderers_.emplace_back(r);
    for (auto& r : renderers_)
        for (auto& m : r->materials())
            _materials.push_back(m);
}

void GlowObject::onFrame() {
    _currentColor =
        detail::glowFadeStep(_currentColor, _targetColor, world().time().deltaTime * LerpFactor);
    for (auto& m : _materials)
        if (m)
            m->setColor("_GlowColor", _currentColor);
    // Exact equality can be reached because glowFadeStep snaps each channel to its target; the
    // materials already hold the final colour here.
    if (_currentColor == _targetColor)
        setEnabled(false);
}

} // namespace refit
