/*
 * Connects the scroll-position controller with the list and its cells. onCreate wires position
 * changes to UpdatePosition and settled rows to ItemSelected, and gives the cells a context
 * through which a press comes back to OnPressedCell. A press and a settled row both store the row
 * in that context before calling Refresh, because the cells read the selection from there.
 */
#include "piecelist/CellManager.h"

#include "platform/core/Log.h"

#include <memory>

namespace refit {

void CellManager::bind(TypeBuilder<CellManager>& t) {
    t.field("onItemSelected", &CellManager::onItemSelected)
        .field("scrollPositionController", &CellManager::scrollPositionController)
        .field("onPressedCellDuration", &CellManager::onPressedCellDuration)
        .op("ItemSelected", &CellManager::ItemSelected);
}

void CellManager::onCreate() {
    ScrollPositionController& controller = *scrollPositionController;
    controller.onPositionChanged.addListener([this](float p) { UpdatePosition(p); }, this);
    controller.onSettled.addListener([this](int row) { ItemSelected(row); }, this);
    auto action = std::make_shared<CellManagerAction>();
    Ref<CellManager> self(this);
    action->OnPressedCell = [self](Cell& cell) { (*self).OnPressedCell(cell); };
    setContext(std::move(action));
}

void CellManager::UpdateData(std::vector<CellDataContainer> data) {
    updateContents(std::move(data), *scrollPositionController);
}

void CellManager::OnPressedCell(Cell& cell) {
    // Read before ScrollTo, which can report the row as settled and so refresh the cells while
    // this call is still running.
    int row = cell.DataIndex;
    (*scrollPositionController).ScrollTo(row, onPressedCellDuration);
    if (auto& c = context())
        c->SelectedIndex = row;
    Refresh();
}

void CellManager::ItemSelected(int i) {
    logInfo("ITEM SELECTED IS {}", i);
    // The selection is stored before the refresh and the listeners, so both find the new row.
    if (auto& c = context())
        c->SelectedIndex = i;
    Refresh();
    onItemSelected.invoke(i);
}

} // namespace refit
