/*
 * Sets up a scrolling list whose effects can be read back as plain values. The controller's
 * position goes through a listener to the list, which lays out its cells and hands them rows;
 * RowCell stores both for visible() to collect. Rows the controller settles on land in settled.
 * Tests either move the list directly with UpdatePosition or go through the input with drag().
 */
#pragma once
// The carousel tests' world: a list of string rows whose cells record what they were told, and a
// controller on a 400-pixel-high element of a canvas.

#include "platform/input/Input.h"
#include "platform/scroll/RegisterScroll.h"
#include "platform/scroll/ScrollListOf.h"
#include "platform/scroll/ScrollPositionController.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/toolkit/RectTransform.h"
#include "platform/ui/toolkit/UiSystem.h"
#include "support/TestWorld.h"

#include <string>

namespace refit::test {

struct RowContext {
    int selected = 0;
};

class RowCell : public ScrollCellOf<std::string, RowContext> {
    REFIT_TYPE(RowCell, ScrollCell)
public:
    std::string shown;
    int contentUpdates = 0;
    // The tests' visible cells lie between 0 and 1, so -1 tells a cell that was never placed.
    float lastPosition = -1;
    void UpdateContent(const std::string& item) override {
        ++contentUpdates;
        shown = item;
    }
    void UpdatePosition(float position) override { lastPosition = position; }
};

class RowList : public ScrollListOf<std::string, RowContext> {
    REFIT_TYPE(RowList, ScrollList)
};

class ScrollTest : public WorldTest {
protected:
    ScrollTest() {
        registerScroll(TypeRegistry::instance());
        TypeRegistry::instance().add<RowCell>();
        TypeRegistry::instance().add<RowList>();
        Input::of(*world).setScreenSize({1280, 720});
        SceneObject& canvas = createObject("Canvas");
        canvas.addComponent<Canvas>();
        view = &createObject("View", &canvas);
        auto& r = view->addComponent<RectTransform>();
        // With anchors and pivot at zero, sizeDelta is the whole size: the view spans 100 to 300
        // in x and 100 to 500 in y.
        r.anchorMin = r.anchorMax = r.pivot = {0, 0};
        r.anchoredPosition = {100, 100};
        r.sizeDelta = {200, 400};
        view->addComponent<Image>();
        controller = &view->addComponent<ScrollPositionController>();
        list = &view->addComponent<RowList>();
        SceneObject& templ = createObject("Cell", view);
        templ.addComponent<RectTransform>();
        templ.addComponent<RowCell>();
        // Hidden, so that the template is not shown as a row itself.
        templ.setActive(false);
        list->cellTemplate = &templ;
        // Row i at scroll position p lies at 0.5 + (i - p) * 0.25. Such quarter steps are exact in
        // a float, which lets tests compare positions with ==.
        list->cellInterval = 0.25f;
        list->scrollOffset = 0.5f;
        controller->onPositionChanged.addListener([this](float p) { list->UpdatePosition(p); });
        controller->onSettled.addListener([this](int row) { settled.push_back(row); });
    }

    std::vector<std::string> rows(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i)
            out.push_back("row " + std::to_string(i));
        return out;
    }
    // The visible cells' rows, by carousel position.
    std::vector<std::pair<float, std::string>> visible() {
        std::vector<std::pair<float, std::string>> out;
        // Spare cells are inactive and still hold an old row, so they are skipped.
        for (auto& ref : list->cells())
            if (auto* c = static_cast<RowCell*>(ref.get()); c && c->sceneObject().activeSelf())
                out.emplace_back(c->lastPosition, c->shown);
        // The order of cells() need not follow the layout, so the pairs are sorted by position.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Press, moves and release each get a step of their own. From y 300 to 100 in 4 moves the
    // pointer goes to 250, 200, 150 and 100, so the release happens where the last move ended.
    void drag(Vec2 from, Vec2 to, int moves) {
        Input& in = Input::of(*world);
        in.pointerDown(from);
        step();
        for (int i = 1; i <= moves; ++i) {
            in.pointerMove(from + (to - from) * (static_cast<float>(i) / moves));
            step();
        }
        in.pointerUp(to);
        step();
    }

    SceneObject* view;
    ScrollPositionController* controller;
    RowList* list;
    std::vector<int> settled;
};

} // namespace refit::test
