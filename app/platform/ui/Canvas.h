#pragma once
// A UI canvas: the root of a group of UI elements drawn over the 3D view, in screen space, in
// the order of their sort order. Its enabled switch shows and hides everything below it.

#include "platform/scene/Component.h"

namespace refit {

class Canvas : public Component {
    REFIT_TYPE(Canvas, Component)

public:
    int sortOrder = 0;

    void onCreate() override;
    // Called with the world whenever a canvas comes to life; the UI toolkit sets it when it
    // registers, so that any scene with a canvas gets laid out, hit-tested and drawn.
    using CreatedHook = void (*)(World&);
    static void setCreatedHook(CreatedHook hook);
};

} // namespace refit
