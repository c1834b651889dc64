#pragma once
// Fills the piece list once from the selector's records: row i gets the number i, the label of
// record i and its importance flag. The records are taken from the selector when the filler is
// created, so the selector must exist then with its records assigned.

#include "piecelist/CellManager.h"
#include "platform/scene/Component.h"
#include "specimen/CaillouSelector.h"

#include <memory>
#include <vector>

namespace refit {

class DataToCellExample : public Component {
    REFIT_TYPE(DataToCellExample, Component)

public:
    Ref<CellManager> scrollView;
    Ref<CaillouSelector> caillouSelector;
    std::vector<std::shared_ptr<CaillouSettings>> objectsDatas;

    void onCreate() override;
    void onFirstFrame() override;
};

} // namespace refit
