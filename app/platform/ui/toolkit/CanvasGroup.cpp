/*
 * Binds a group's settings and makes sure that its world has a UI system.
 */
#include "platform/ui/toolkit/CanvasGroup.h"

#include "platform/ui/toolkit/UiSystem.h"

namespace refit {

void CanvasGroup::bind(TypeBuilder<CanvasGroup>& t) {
    t.field("alpha", &CanvasGroup::alpha)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

// Only the call's effect matters: asking for the world's UI system starts it.
void CanvasGroup::onCreate() {
    UiSystem::of(world());
}

} // namespace refit
