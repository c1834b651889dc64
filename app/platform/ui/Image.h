#pragma once
// A UI image: a rectangle of one colour (optionally textured). The scene manager's fade overlay
// is one.

#include "platform/render/Texture.h"
#include "platform/ui/Graphic.h"

#include <memory>

namespace refit {

class Image : public Graphic {
    REFIT_TYPE(Image, Graphic)

public:
    std::shared_ptr<Texture> sprite;
};

} // namespace refit
