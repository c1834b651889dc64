#pragma once
// The carousel's generic list: makes cells from a template object (copies placed under the
// container, default the list's own object), and lays them out along a scroll position: row r
// sits at carousel position (r - position) × cellInterval + scrollOffset, cells whose position
// falls inside 0..1 are shown, the others hidden. With loop the rows repeat around the row count.
// A cell keeps its row while it stays visible; its contents are refreshed when it is given
// another row, or for every visible cell on Refresh.
//
// The rows themselves belong to a typed list (ScrollListOf<Item, Context>), which also hands its
// cells a shared context.

#include "platform/scene/Component.h"
#include "platform/scroll/ScrollCell.h"

#include <vector>

namespace refit {

class ScrollList : public Component {
    REFIT_TYPE(ScrollList, Component)

public:
    Ref<SceneObject> cellTemplate;
    Ref<SceneObject> cellContainer;
    // Carousel positions between neighbouring rows; values below 0.01 count as 0.01.
    float cellInterval = 0.2f;
    // Carousel position of the row at the scroll position.
    float scrollOffset = 0.5f;
    bool loop = false;

    // Lays the cells out for a scroll position, refreshing only cells given another row.
    void UpdatePosition(float position);
    // Lays the cells out at the current position and refreshes every visible cell.
    void Refresh();
    float currentPosition() const { return position_; }
    // The cells made so far (shown or hidden).
    const std::vector<Ref<ScrollCell>>& cells() const { return cells_; }

    virtual int ItemCount() const { return 0; }

protected:
    // Fills a cell with the row's contents.
    virtual void UpdateCellContent(ScrollCell& cell, int index) {}
    // Prepares a new cell (the typed list hands it the context).
    virtual void SetupCell(ScrollCell& cell) {}

private:
    void layout(float position, bool refreshAll);
    ScrollCell* makeCell();

    std::vector<Ref<ScrollCell>> cells_;
    std::vector<int> cellRows_; // the row each cell shows; a value no row has when none
    float position_ = 0;
};

} // namespace refit
