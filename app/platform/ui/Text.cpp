/*
 * Describes the text component to the type system: the alignment names, the fields, and the
 * operation that replaces the string. The fields bind straight to the members, with no setter in
 * between.
 */
#include "platform/ui/Text.h"

namespace refit {

void Text::bind(TypeBuilder<Text>& t) {
    // These strings are the names the alignments go by in the type system, so renaming an
    // enumerator need not change them.
    t.enumeration<TextAlignment>({{"UpperLeft", TextAlignment::UpperLeft},
                                  {"UpperCenter", TextAlignment::UpperCenter},
                                  {"UpperRight", TextAlignment::UpperRight},
                                  {"MiddleLeft", TextAlignment::MiddleLeft},
                                  {"MiddleCenter", TextAlignment::MiddleCenter},
                                  {"MiddleRight", TextAlignment::MiddleRight},
                                  {"LowerLeft", TextAlignment::LowerLeft},
                                  {"LowerCenter", TextAlignment::LowerCenter},
                                  {"LowerRight", TextAlignment::LowerRight}})
        .field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("wrap", &Text::wrap)
        .field("font", &Text::font)
        .op("SetText", &Text::SetText);
}

} // namespace refit
