/*
 * Exposes the image's sprite texture to scene data.
 */
#include "platform/ui/Image.h"

namespace refit {

void Image::bind(TypeBuilder<Image>& t) {
    t.field("sprite", &Image::sprite);
}

} // namespace refit
