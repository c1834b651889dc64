/*
 * Prepares a type registry for the toolkit: input registration runs first, then canvas creation is
 * tied to the UI system, then the component types are added. Call it before any canvas is created,
 * because a canvas looks at the hook only in its onCreate. The hook is shared, so a call for a
 * second registry just sets the same behaviour again.
 */
#include "platform/ui/toolkit/RegisterUi.h"

#include "platform/input/RegisterInput.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/toolkit/CanvasGroup.h"
#include "platform/ui/toolkit/CanvasScaler.h"
#include "platform/ui/toolkit/CompactLayout.h"
#include "platform/ui/toolkit/ContentSizeFitter.h"
#include "platform/ui/toolkit/RectMask.h"
#include "platform/ui/toolkit/RectTransform.h"
#include "platform/ui/toolkit/ScrollRect.h"
#include "platform/ui/toolkit/Scrollbar.h"
#include "platform/ui/toolkit/SliderTrack.h"
#include "platform/ui/toolkit/SliderValueText.h"
#include "platform/ui/toolkit/ToggleMark.h"
#include "platform/ui/toolkit/UiSystem.h"
#include "platform/ui/toolkit/ViewArea.h"

namespace refit {

void registerUi(TypeRegistry& registry) {
    registerInput(registry);
    // Any canvas starts the world's UI system, also in scenes without toolkit components.
    Canvas::setCreatedHook([](World& world) { UiSystem::of(world); });
    // A new toolkit component needs its own line here. Slider, Text and Toggle are not in this
    // list.
    registry.add<RectTransform>();
    registry.add<CanvasGroup>();
    registry.add<CanvasScaler>();
    registry.add<RectMask>();
    registry.add<ContentSizeFitter>();
    registry.add<CompactLayout>();
    registry.add<Scrollbar>();
    registry.add<SliderTrack>();
    registry.add<SliderValueText>();
    registry.add<ScrollRect>();
    registry.add<ToggleMark>();
    registry.add<ViewArea>();
}

} // namespace refit
