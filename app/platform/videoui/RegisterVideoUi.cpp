/*
 * Adds the component types of the video controls to the registry it is given, one call per type; a
 * further type has to be added here to be registered with them.
 */
#include "platform/videoui/RegisterVideoUi.h"

#include "platform/videoui/CaptionDisplay.h"
#include "platform/videoui/CaptionToggle.h"
#include "platform/videoui/VideoController.h"
#include "platform/videoui/VideoPanel.h"
#include "platform/videoui/VideoPlayPause.h"
#include "platform/videoui/VideoPositionBar.h"

namespace refit {

void registerVideoUi(TypeRegistry& registry) {
    registry.add<VideoController>();
    registry.add<CaptionDisplay>();
    registry.add<CaptionToggle>();
    registry.add<VideoPanel>();
    registry.add<VideoPlayPause>();
    registry.add<VideoPositionBar>();
}

} // namespace refit
