/*
 * Puts the six component types of the exploded view into a type registry. The tween, line, gesture
 * and behaviour registrations run first because these components build on them: Spliter, for one,
 * moves its pieces through the tween system.
 */
#include "explode/RegisterExplode.h"

#include "explode/DrawDottedLine.h"
#include "explode/FollowSplitPiece.h"
#include "explode/Line.h"
#include "explode/SelectableIfCloserToCameraCenter.h"
#include "explode/SliderBehaviour.h"
#include "explode/Spliter.h"
#include "behaviours/RegisterBehaviours.h"
#include "platform/gesture/RegisterGesture.h"
#include "platform/lines/RegisterLines.h"
#include "platform/tween/RegisterTween.h"

namespace refit {

void registerExplode(TypeRegistry& registry) {
    registerTween(registry);
    registerLines(registry);
    registerGesture(registry);
    registerBehaviours(registry);
    registry.add<DrawDottedLine>();
    registry.add<Line>();
    registry.add<SliderBehaviour>();
    registry.add<Spliter>();
    registry.add<FollowSplitPiece>();
    registry.add<SelectableIfCloserToCameraCenter>();
}

} // namespace refit
