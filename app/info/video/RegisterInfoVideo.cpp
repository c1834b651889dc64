/*
 * Registers the engine's video types first, then VideoManager, which plays through a VideoPlayer
 * on its own object.
 */
#include "info/video/RegisterInfoVideo.h"

#include "info/video/VideoManager.h"
#include "platform/video/RegisterVideo.h"

namespace refit {

void registerInfoVideo(TypeRegistry& registry) {
    registerVideo(registry);
    registry.add<VideoManager>();
}

} // namespace refit
