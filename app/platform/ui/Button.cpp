/*
 * Exposes the click signal and operation to scene data, and ignores clicks while disabled.
 */
#include "platform/ui/Button.h"

namespace refit {

void Button::bind(TypeBuilder<Button>& t) {
    t.field("onClick", &Button::onClick).op("Click", &Button::Click);
}

void Button::Click() {
    if (interactable && isActiveAndEnabled())
        onClick.invoke();
}

} // namespace refit
