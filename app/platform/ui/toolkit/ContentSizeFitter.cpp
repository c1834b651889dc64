/*
 * Exposes the two fit switches to the type system; no sizing happens here.
 */
#include "platform/ui/toolkit/ContentSizeFitter.h"

namespace refit {

void ContentSizeFitter::bind(TypeBuilder<ContentSizeFitter>& t) {
    t.field("horizontalFit", &ContentSizeFitter::horizontalFit)
        .field("verticalFit", &ContentSizeFitter::verticalFit);
}

} // namespace refit
