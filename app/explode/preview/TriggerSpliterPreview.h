#pragma once
// The button side of the piece preview: hands the exploded view's piece moved out last to a
// PreviewSceneObject.

#include "explode/Spliter.h"
#include "explode/preview/PreviewSceneObject.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace refit {

class TriggerSpliterPreview : public Component {
    REFIT_TYPE(TriggerSpliterPreview, Component)

public:
    Ref<Spliter> spliter;
    Ref<PreviewSceneObject> preview;

    // Shows the piece moved out last in the preview. While no piece is out there is nothing to
    // show: a warning, and the preview stays as it is.
    void PreviewSplittedElement();
};

} // namespace refit
