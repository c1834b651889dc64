/*
 * Sets the referenced label's active flag to a fixed value, so showing a shown label is harmless.
 */
#include "behaviours/LabelController.h"

namespace refit {

void LabelController::bind(TypeBuilder<LabelController>& t) {
    t.field("label", &LabelController::label)
        .op("Show", &LabelController::Show)
        .op("Hide", &LabelController::Hide);
}

void LabelController::Show() {
    label->setActive(true);
}

void LabelController::Hide() {
    label->setActive(false);
}

} // namespace refit
