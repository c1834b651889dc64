#include "platform/videoui/RegisterVideoUi.h"

#include "platform/videoui/CaptionDisplay.h"
#include "platform/videoui/VideoController.h"

namespace refit {

void registerVideoUi(TypeRegistry& registry) {
    registry.add<VideoController>();
    registry.add<CaptionDisplay>();
}

} // namespace refit
