#pragma once
// A button: a click fires onClick while the button is interactable and active.

#include "platform/scene/Signal.h"
#include "platform/ui/Selectable.h"

namespace refit {

class Button : public Selectable {
    REFIT_TYPE(Button, Selectable)

public:
    Signal<Button> onClick;
    // What a press and release on the button does: fires onClick when interactable.
    void Click();
};

} // namespace refit
