/*
 * Passes a component's changes of state, routines and destruction on to the world it belongs to.
 * The component keeps only its own flags, so the calls that reach world() need it to be attached
 * first.
 */
#include "platform/scene/Component.h"

#include "platform/scene/Scene.h"
#include "platform/scene/World.h"

namespace refit {

void Component::bind(TypeBuilder<Component>& t) {
    // Bound to the setter, so a value written by reflection also notifies a live world.
    t.field("enabled", &Component::enabled, &Component::setEnabled);
}

Component::~Component() = default;

const std::string& Component::typeName() const {
    static const std::string unknown = "Component";
    return typeInfo() ? typeInfo()->name : unknown;
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    // The flag has changed by now, so code the world runs sees the new state. Outside a live scene
    // only the flag changes.
    if (owner_ && owner_->scene() && owner_->scene()->live())
        world().componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy() && !isDestroying();
}

RoutineHandle Component::startRoutine(Routine routine, std::string_view name) {
    std::string label =
        typeName() + "." + (name.empty() ? std::string("routine") : std::string(name));
    return world().routines().start(*this, std::move(routine), std::move(label));
}

void Component::stopRoutine(const RoutineHandle& handle) {
    world().routines().stop(handle);
}

void Component::stopAllRoutines() {
    world().routines().stopAll(*this);
}

void Component::destroy() {
    world().destroy(*this);
}

// The flag is per thread and nothing here clears it, so it tells about one call only if cleared
// before and read on the same thread.
void Component::onImageRendered(RenderImage&, RenderImage&) {
    detail::imageHookMissing = true;
}

} // namespace refit
