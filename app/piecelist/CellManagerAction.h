#pragma once
// The context that the piece list shares with all its cells: the row selected, and what a
// tapped cell calls.

#include <functional>

namespace refit {

class Cell;

struct CellManagerAction {
    std::function<void(Cell&)> OnPressedCell;
    int SelectedIndex = 0;
};

} // namespace refit
