#pragma once
// Shows and hides one label object, for buttons and signals.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace refit {

class LabelController : public Component {
    REFIT_TYPE(LabelController, Component)

public:
    // The label object. Throws NullReference when the scene left it empty.
    Ref<SceneObject> label;

    // Activates label.
    void Show();
    // Deactivates label.
    void Hide();
};

} // namespace refit
