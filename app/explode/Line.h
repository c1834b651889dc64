#pragma once
// Keeps the two points of the line renderer on its own object on two scene objects.

#include "platform/render/LineRenderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace refit {

class Line : public Component {
    REFIT_TYPE(Line, Component)

public:
    Ref<SceneObject> position1;
    Ref<SceneObject> position2;

    void onFirstFrame() override;
    // Hands the line renderer the world positions of position1 and position2 as its whole
    // point list. With an end missing the line keeps its points, and the log says so once.
    void onFrame() override;

private:
    Ref<LineRenderer> line;
    bool warnedMissingEnd_ = false;
};

} // namespace refit
