#pragma once
// A UI image: a rectangle of one colour (optionally textured). The scene manager's fade overlay
// is one.

#include "platform/math/Types.h"
#include "platform/render/Texture.h"
#include "platform/scene/Component.h"

#include <memory>

namespace refit {

class Graphic : public Component {
    REFIT_TYPE(Graphic, Component)

public:
    const Rgba& color() const { return color_; }
    void setColor(const Rgba& c) { color_ = c; }
    // Whether the element takes part in pointer hit tests.
    bool raycastTarget = true;

private:
    Rgba color_{1, 1, 1, 1};
};

class Image : public Graphic {
    REFIT_TYPE(Image, Graphic)

public:
    std::shared_ptr<Texture> sprite;
};

} // namespace refit
