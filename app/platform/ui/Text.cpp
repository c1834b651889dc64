#include "platform/ui/Text.h"

namespace refit {

void Text::bind(TypeBuilder<Text>& t) {
    t.field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("wrap", &Text::wrap)
        .field("font", &Text::font);
}

} // namespace refit
