/*
 * Puts the preview's three component types in the registry, together with the modules whose
 * components they use.
 */
#include "explode/preview/RegisterExplodePreview.h"

#include "explode/preview/PreviewFraming.h"
#include "explode/preview/PreviewSceneObject.h"
#include "explode/preview/TriggerSpliterPreview.h"
#include "motion/RegisterMotion.h"
#include "platform/gesture/RegisterGesture.h"
#include "platform/scene/Reflection.h"
#include "specimen/RegisterSpecimen.h"

namespace refit {

void registerExplodePreview(TypeRegistry& registry) {
    // The specimen's touch switch and the copy's drag rotation and pinch come from these modules.
    registerSpecimen(registry);
    registerMotion(registry);
    registerGesture(registry);
    registry.add<PreviewSceneObject>();
    registry.add<PreviewFraming>();
    registry.add<TriggerSpliterPreview>();
}

} // namespace refit
