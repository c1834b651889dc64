#pragma once
// The piece selector: makes the piece that the exploded view moved out last the selection. It
// hands that piece's record to the information manager and moves the hit marker to the record's
// pose, then holds the selection (hasSelected) until Unselect; while held, Select only logs.

#include "explode/Spliter.h"
#include "info/InformationManager.h"
#include "platform/scene/Component.h"
#include "records/CaillouSettings.h"

#include <memory>
#include <vector>

namespace refit {

class CaillouSelector : public Component {
    REFIT_TYPE(CaillouSelector, Component)

public:
    // One record per piece, in the exploded view's split order.
    std::vector<std::shared_ptr<CaillouSettings>> caillouSettings;
    Ref<InformationManager> informationManager;
    // The latch: true from a Select that reached its end until Unselect.
    bool hasSelected = false;

    // Logs "SELECTED INDEX IS <index>" and, unless a selection is held or no valid piece is
    // out, selects the piece moved out last.
    void Select();
    // Releases a held selection: activates the selector's object and hides the marker.
    void Unselect();

    void onFirstFrame() override;

private:
    bool selected() const { return hasSelected; }
    Ref<Spliter> spliter;
};

} // namespace refit
