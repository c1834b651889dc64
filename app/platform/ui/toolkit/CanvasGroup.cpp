#include "platform/ui/toolkit/CanvasGroup.h"

#include "platform/ui/toolkit/ContentSizeFitter.h"
#include "platform/ui/toolkit/RectMask.h"
#include "platform/ui/toolkit/UiSystem.h"

namespace refit {

void CanvasGroup::bind(TypeBuilder<CanvasGroup>& t) {
    t.field("alpha", &CanvasGroup::alpha)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

void CanvasGroup::onCreate() { UiSystem::of(world()); }

void RectMask::bind(TypeBuilder<RectMask>&) {}

void ContentSizeFitter::bind(TypeBuilder<ContentSizeFitter>& t) {
    t.field("horizontalFit", &ContentSizeFitter::horizontalFit)
        .field("verticalFit", &ContentSizeFitter::verticalFit);
}

} // namespace refit
