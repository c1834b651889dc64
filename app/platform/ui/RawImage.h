#pragma once
// Shows a texture as is, such as a video frame.

#include "platform/render/Texture.h"
#include "platform/ui/Graphic.h"

#include <memory>

namespace refit {

class RawImage : public Graphic {
    REFIT_TYPE(RawImage, Graphic)

public:
    std::shared_ptr<Texture> texture;
};

} // namespace refit
