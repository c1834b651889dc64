#include "explode/RegisterExplode.h"

#include "explode/DrawDottedLine.h"
#include "explode/Line.h"
#include "explode/SliderBehaviour.h"
#include "explode/Spliter.h"
#include "behaviours/RegisterBehaviours.h"
#include "platform/lines/RegisterLines.h"
#include "platform/tween/RegisterTween.h"

namespace refit {

void registerExplode(TypeRegistry& registry) {
    registerTween(registry);
    registerLines(registry);
    registerBehaviours(registry);
    registry.add<DrawDottedLine>();
    registry.add<Line>();
    registry.add<SliderBehaviour>();
    registry.add<Spliter>();
}

} // namespace refit
