/*
 * Fills a type registry by handing it to the registration function of one subsystem after another,
 * platform groups and exhibit groups mixed in one fixed sequence. The work is split over two
 * overloads: one takes the registry from its caller, the other passes the shared instance to the
 * first. The groups may overlap, since registerBehaviours calls registerAnim itself, so one pass
 * already registers the animation types twice and adding a type has to tolerate repeats.
 */
#include "RegisterAll.h"

#include "behaviours/RegisterBehaviours.h"
#include "cutaway/RegisterCutaway.h"
#include "cutaway/RegisterPlacement.h"
#include "explode/RegisterExplode.h"
#include "explode/preview/RegisterExplodePreview.h"
#include "flow/RegisterFlow.h"
#include "info/RegisterInfo.h"
#include "info/video/RegisterInfoVideo.h"
#include "motion/RegisterMotion.h"
#include "highlight/RegisterHighlight.h"
#include "platform/Platform.h"
#include "platform/anim/RegisterAnim.h"
#include "platform/ar/ground/RegisterAr.h"
#include "platform/gesture/RegisterGesture.h"
#include "platform/input/RegisterInput.h"
#include "platform/scroll/RegisterScroll.h"
#include "platform/ui/toolkit/RegisterUi.h"
#include "platform/render/RegisterRender.h"
#include "platform/model/RegisterModel.h"
#include "platform/scene/Reflection.h"
#include "platform/video/RegisterVideo.h"
#include "platform/videoui/RegisterVideoUi.h"
#include "piecelist/RegisterPieceList.h"
#include "records/RegisterRecords.h"
#include "specimen/RegisterSpecimen.h"

namespace refit {

// Touches nothing but the registry it is given, so a caller can fill one of its own instead of the
// shared instance.
void registerAll(TypeRegistry& registry) {
    registerPlatform(registry);
    registerInput(registry);
    registerGesture(registry);
    registerUi(registry);
    registerScroll(registry);
    registerVideo(registry);
    registerAnim(registry);
    registerRender(registry);
    registerHighlight(registry);
    registerFlow(registry);
    registerModel(registry);
    registerInfoVideo(registry);
    registerRecords(registry);
    registerBehaviours(registry);
    registerExplode(registry);
    registerVideoUi(registry);
    registerSpecimen(registry);
    registerInfo(registry);
    registerPieceList(registry);
    registerMotion(registry);
    registerCutaway(registry);
    registerExplodePreview(registry);
    registerAr(registry);
    registerPlacement(registry);
}

void registerAll() {
    registerAll(TypeRegistry::instance());
}

} // namespace refit
