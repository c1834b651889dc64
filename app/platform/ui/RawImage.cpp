/*
 * Exposes the texture to the type system as a plain field.
 */
#include "platform/ui/RawImage.h"

namespace refit {

void RawImage::bind(TypeBuilder<RawImage>& t) {
    t.field("texture", &RawImage::texture);
}

} // namespace refit
