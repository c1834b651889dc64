/*
 * Answers whether a check mark is drawn, by asking the given toggle or, failing that, the nearest
 * one up the tree.
 */
#include "platform/ui/toolkit/ToggleMark.h"

#include "platform/ui/toolkit/UiSystem.h"

namespace refit {

void ToggleMark::bind(TypeBuilder<ToggleMark>& t) {
    t.field("toggle", &ToggleMark::toggle).property("showing", &ToggleMark::showing);
}

void ToggleMark::onCreate() {
    UiSystem::of(world());
}

bool ToggleMark::showing() const {
    if (Toggle* t = toggle.get())
        return t->isOn();
    for (SceneObject* o = &sceneObject(); o; o = o->parent())
        if (Toggle* t = o->getComponent<Toggle>())
            return t->isOn();
    // With no toggle at all the mark shows.
    return true;
}

} // namespace refit
