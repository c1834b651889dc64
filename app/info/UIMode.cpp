/*
 * Turns a UIMode into its name, with "Unknown" for a value outside the enumerators, such as 3.
 */
#include "info/UIMode.h"

namespace refit {

const char* uiModeName(UIMode mode) {
    switch (mode) {
    case UIMode::Slide:
        return "Slide";
    case UIMode::Detail:
        return "Detail";
    case UIMode::Hide:
        return "Hide";
    }
    return "Unknown";
}

} // namespace refit
