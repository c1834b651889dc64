/*
 * Adds VideoPlayer to the registry of types it is given.
 */
#include "platform/video/RegisterVideo.h"

#include "platform/video/VideoPlayer.h"

namespace refit {

void registerVideo(TypeRegistry& registry) {
    registry.add<VideoPlayer>();
}

} // namespace refit
