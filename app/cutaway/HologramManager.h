#pragma once
// Chooses which of several prepared anchor stages the plane finder's content positioning places
// the next content under.

#include "platform/ar/AnchorStage.h"
#include "platform/ar/ContentPositioning.h"
#include "platform/scene/Component.h"

#include <vector>

namespace refit {

class HologramManager : public Component {
    REFIT_TYPE(HologramManager, Component)

public:
    Ref<SceneObject> PlaneFinder;
    std::vector<Ref<AnchorStage>> anchors;
    int selectedAnchor = -1;

    void onFirstFrame() override;
    // Stores the index, then makes that anchor the stage of the next placement. An index
    // outside anchors stops there with an error in the log (the index stays stored).
    void SetAnchor(int _index);

private:
    Ref<ContentPositioning> contentPosition_;
};

} // namespace refit
