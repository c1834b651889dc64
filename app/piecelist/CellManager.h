#pragma once
// The piece list: the carousel's list of CellDataContainer rows. A tap on a cell scrolls the
// carousel to its row over onPressedCellDuration; whenever the scroll-position controller
// reports a row settled (at the start of that scroll, or of the snap after a drag) the list
// logs "ITEM SELECTED IS <row>", makes the row the selection and fires onItemSelected with it.

#include "piecelist/Cell.h"
#include "piecelist/CellDataContainer.h"
#include "piecelist/CellManagerAction.h"
#include "platform/scene/Signal.h"
#include "platform/scroll/ScrollListOf.h"
#include "platform/scroll/ScrollPositionController.h"

#include <vector>

namespace refit {

class CellManager;
// Listeners receive the selected row.
using OnItemSelected = Signal<CellManager, int>;

class CellManager : public ScrollListOf<CellDataContainer, CellManagerAction> {
    REFIT_TYPE(CellManager, ScrollList)

public:
    OnItemSelected onItemSelected;
    Ref<ScrollPositionController> scrollPositionController;
    float onPressedCellDuration = 0.4f;

    // Keeps data as the rows, tells the controller their count and refreshes the cells.
    void UpdateData(std::vector<CellDataContainer> data);
    void OnPressedCell(Cell& cell);
    void ItemSelected(int i);

    void onCreate() override;
};

} // namespace refit
