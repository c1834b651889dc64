/*
 * Exposes the interactable switch to the type system as a plain field.
 */
#include "platform/ui/Selectable.h"

namespace refit {

void Selectable::bind(TypeBuilder<Selectable>& t) {
    t.field("interactable", &Selectable::interactable);
}

} // namespace refit
