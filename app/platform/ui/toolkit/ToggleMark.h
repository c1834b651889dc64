#pragma once
// The check mark of a toggle: the graphics on this object are drawn only while the toggle is on
// (the toggle field, or else the first Toggle on this object or an ancestor). Its children are
// not affected.

#include "platform/scene/Component.h"
#include "platform/ui/Toggle.h"

namespace refit {

class ToggleMark : public Component {
    REFIT_TYPE(ToggleMark, Component)

public:
    Ref<Toggle> toggle;

    void onCreate() override;
    // Whether the mark shows now.
    bool showing() const;
};

} // namespace refit
