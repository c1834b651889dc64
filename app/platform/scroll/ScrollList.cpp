/*
 * Shows a long run of rows through a small pool of reused cells. UpdatePosition and Refresh both
 * lead to layout, which finds the rows in view, grows the pool through makeCell, assigns each row
 * a cell and then fills and places the cells. cells_ and cellRows_ are parallel and must keep the
 * same length.
 */
#include "platform/scroll/ScrollList.h"

#include "platform/core/Errors.h"
#include "platform/scene/World.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace refit {

void ScrollList::bind(TypeBuilder<ScrollList>& t) {
    t.field("cellTemplate", &ScrollList::cellTemplate)
        .field("cellContainer", &ScrollList::cellContainer)
        .field("cellInterval", &ScrollList::cellInterval)
        .field("scrollOffset", &ScrollList::scrollOffset)
        .field("loop", &ScrollList::loop)
        .property("currentPosition", &ScrollList::currentPosition)
        .op("UpdatePosition", &ScrollList::UpdatePosition)
        .op("Refresh", &ScrollList::Refresh);
}

void ScrollCell::bind(TypeBuilder<ScrollCell>& t) {
    t.property("DataIndex", &ScrollCell::DataIndex);
}

void ScrollCell::SetVisible(bool visible) {
    if (sceneObject().activeSelf() != visible)
        sceneObject().setActive(visible);
}

namespace {
// Zero and negative numbers are real rows when looping, so the mark for an empty cell has to lie
// far outside them.
constexpr int NoRow = INT_MIN;
// The remainder keeps the sign of the row, hence the second step: row -1 of 5 gives -1, then 4.
// The count must be above 0.
int wrapRow(int row, int count) {
    return ((row % count) + count) % count;
}
} // namespace

// Infinities and NaN are dropped because layout converts the position to int, which is undefined
// for them.
void ScrollList::UpdatePosition(float position) {
    if (std::isfinite(position))
        layout(position, false);
}

void ScrollList::Refresh() {
    layout(position_, true);
}

ScrollCell* ScrollList::makeCell() {
    SceneObject& templ = cellTemplate.checked();
    SceneObject* container = cellContainer ? cellContainer.get() : &sceneObject();
    SceneObject& copy = world().clone(templ, container);
    auto* cell = copy.getComponent<ScrollCell>();
    if (!cell) {
        copy.destroy();
        throw EngineError(ErrorKind::MissingComponent, "ScrollList: the cell template \"" +
                                                           objectPath(templ) +
                                                           "\" has no cell component");
    }
    copy.setName(templ.name() + " " + std::to_string(cells_.size()));
    // The owner is set before SetupCell, so an override can already reach the list through the
    // cell.
    cell->list_ = this;
    SetupCell(*cell);
    cell->SetVisible(false);
    return cell;
}

void ScrollList::layout(float position, bool refreshAll) {
    position_ = position;
    int count = ItemCount();
    // The lower limit avoids a division by zero and holds the pool to 102 cells.
    float interval = std::max(cellInterval, 0.01f);
    // The rows whose carousel position falls inside 0..1.
    int first = static_cast<int>(std::ceil(position - scrollOffset / interval - 1e-4f));
    // With position 3, interval 0.2 and offset 0.5 the limits are 0.5 and 5.5, so rows 1 to 5 are
    // in view. The slack of 1e-4 keeps a row lying exactly on an edge from being lost to rounding.
    int last = static_cast<int>(std::floor(position + (1 - scrollOffset) / interval + 1e-4f));
    std::vector<int> rows;
    if (count > 0)
        for (int r = first; r <= last; ++r)
            if (loop || (r >= 0 && r < count))
                rows.push_back(r);

    // Enough cells for the widest window; each row goes to cell (row mod cells), so a cell keeps
    // its row while the row stays in view.
    std::size_t needed = rows.empty() ? 0 : static_cast<std::size_t>(std::floor(1 / interval)) + 2;
    // The pool never shrinks; cells without a row are hidden further down. If makeCell throws,
    // neither list has grown, so they stay in step.
    while (cells_.size() < needed) {
        cells_.emplace_back(makeCell());
        cellRows_.push_back(NoRow);
    }
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (!cells_[i]) {
            cells_[i] = makeCell(); // destroyed from outside: replaced
            cellRows_[i] = NoRow;
        }
    // Also protects the wrapRow call below from a count of 0.
    if (cells_.empty())
        return;

    int n = static_cast<int>(cells_.size());
    std::vector<int> assigned(cells_.size(), NoRow);
    // The rows in view are consecutive and fewer than the cells, so no two share a slot. With 7
    // cells, moving from rows 1 to 5 to rows 2 to 6 leaves rows 2 to 5 where they were and puts
    // row 6 in slot 6.
    for (int r : rows)
        assigned[static_cast<std::size_t>(wrapRow(r, n))] = r;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        ScrollCell* cell = cells_[i].get();
        int r = assigned[i];
        if (r == NoRow) {
            cell->SetVisible(false);
            // Forgetting the row makes the cell refill when it is shown again, even for the same
            // row.
            cellRows_[i] = NoRow;
            continue;
        }
        int index = loop ? wrapRow(r, count) : r;
        cell->SetVisible(true);
        if (refreshAll || cellRows_[i] != r) {
            // Recorded before the fill, so a cell whose fill throws is not retried on every
            // layout, only on a refresh or a change of row. The unwrapped row is kept, while
            // DataIndex gets the wrapped one.
            cellRows_[i] = r;
            cell->DataIndex = index;
            try {
                UpdateCellContent(*cell, index);
            } catch (...) {
                reportError(cell->typeName() + ".UpdateContent", std::current_exception());
            }
        }
        float t = (static_cast<float>(r) - position) * interval + scrollOffset;
        try {
            cell->UpdatePosition(t);
        } catch (...) {
            reportError(cell->typeName() + ".UpdatePosition", std::current_exception());
        }
    }
}

} // namespace refit
