/*
 * Maps an index to an anchor stage and hands that stage to the content positioning component of
 * the plane finder. The component is looked up once, on the first frame, and SetAnchor relies on
 * it.
 */
#include "cutaway/HologramManager.h"

#include "platform/core/Errors.h"
#include "platform/scene/SceneObject.h"

namespace refit {

void HologramManager::bind(TypeBuilder<HologramManager>& t) {
    t.field("PlaneFinder", &HologramManager::PlaneFinder)
        .field("anchors", &HologramManager::anchors)
        .field("selectedAnchor", &HologramManager::selectedAnchor)
        .op("SetAnchor", &HologramManager::SetAnchor);
}

void HologramManager::onFirstFrame() {
    contentPosition_ = PlaneFinder->getComponent<ContentPositioning>();
}

void HologramManager::SetAnchor(int _index) {
    selectedAnchor = _index;
    // The lookup checks the range before the positioning is touched, so a bad index leaves the
    // earlier stage in use.
    AnchorStage* stage = at(anchors, _index, "anchors").get();
    contentPosition_->setAnchorStage(stage);
}

} // namespace refit
