#pragma once
// A control that can be switched off for the pointer.

#include "platform/scene/Component.h"

namespace refit {

class Selectable : public Component {
    REFIT_TYPE(Selectable, Component)

public:
    bool interactable = true;
};

} // namespace refit
