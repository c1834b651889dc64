/*
 * Arms a frame-count deadline at install and again at each load, then trims once when endOfFrame
 * reaches it.
 */
#include "platform/scene/HeapTrim.h"

#include <malloc.h>

namespace refit {

HeapTrim::HeapTrim(World& world) : world_(world), trim_([] { malloc_trim(0); }) {}

HeapTrim& HeapTrim::install(World& world) {
    HeapTrim& t = world.system<HeapTrim>();
    t.due_ = world.frameCount() + FramesAfterLoad;
    t.loads_ = world.sceneLoaded.connect(
        [&t](Scene&, LoadMode) { t.due_ = t.world_.frameCount() + FramesAfterLoad; }, nullptr,
        "heap trim");
    return t;
}

void HeapTrim::endOfFrame() {
    if (due_ < 0 || world_.frameCount() < due_)
        return;
    // Cleared first, so one load gives one trim until sceneLoaded arms it again.
    due_ = -1;
    ++trims_;
    trim_();
}

} // namespace refit
