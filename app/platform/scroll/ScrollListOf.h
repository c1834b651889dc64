#pragma once
// A carousel list of rows of type Item whose cells share a context of type Context (held by
// the list, handed to every cell it makes). Derive the list from ScrollListOf and the cells
// from ScrollCellOf with the same arguments; reflect them with ScrollList and ScrollCell as
// their reflected bases:
//
//     class CellManager : public ScrollListOf<CellDataContainer, CellManagerAction> {
//         REFIT_TYPE(CellManager, ScrollList)
//         ...
//     };

#include "platform/core/Errors.h"
#include "platform/scroll/ScrollList.h"
#include "platform/scroll/ScrollPositionController.h"

#include <memory>
#include <vector>

namespace refit {

template <class Item, class Context>
class ScrollCellOf : public ScrollCell {
public:
    // Empty until the list gives one.
    const std::shared_ptr<Context>& context() const { return context_; }
    void setContext(std::shared_ptr<Context> context) { context_ = std::move(context); }
    virtual void UpdateContent(const Item& item) = 0;

private:
    std::shared_ptr<Context> context_;
};

template <class Item, class Context>
class ScrollListOf : public ScrollList {
public:
    using Cell = ScrollCellOf<Item, Context>;

    const std::vector<Item>& items() const { return items_; }
    // Keeps the rows and refreshes the cells.
    void updateContents(std::vector<Item> items) {
        items_ = std::move(items);
        Refresh();
    }
    // The same, and tells the controller the row count and whether the rows wrap around.
    void updateContents(std::vector<Item> items, ScrollPositionController& controller) {
        items_ = std::move(items);
        controller.wrapAround = loop;
        controller.SetTotalCount(static_cast<int>(items_.size()));
        Refresh();
    }

    const std::shared_ptr<Context>& context() const { return context_; }
    // Hands the context to the list's cells, those made already and those to come.
    void setContext(std::shared_ptr<Context> context) {
        context_ = std::move(context);
        for (auto& ref : cells())
            if (auto* c = dynamic_cast<Cell*>(ref.get()))
                c->setContext(context_);
    }

    int ItemCount() const override { return static_cast<int>(items_.size()); }

protected:
    void UpdateCellContent(ScrollCell& cell, int index) override {
        if (auto* c = dynamic_cast<Cell*>(&cell))
            c->UpdateContent(at(items_, index, "list rows"));
    }
    void SetupCell(ScrollCell& cell) override {
        if (auto* c = dynamic_cast<Cell*>(&cell))
            c->setContext(context_);
    }

private:
    std::vector<Item> items_;
    std::shared_ptr<Context> context_;
};

} // namespace refit
