#pragma once
// What the UI's event dispatch calls on a component that takes drags (a scroll bar, a scroll
// view, a carousel): the component derives from this besides its component base. A drag begins
// once the pointer has moved dragThreshold pixels from where it was pressed, or at the press for
// handlers that ask for it (scroll bars); each call runs inside the engine's error boundary.

#include "platform/math/Types.h"

namespace refit {

struct PointerEventData {
    Vec2 position{0};      // pixels, y down
    Vec2 delta{0};         // movement since the previous event of this drag
    Vec2 pressPosition{0}; // where the pointer went down
};

class PointerDragHandler {
public:
    virtual ~PointerDragHandler() = default;
    // True: the drag begins at the press, without the threshold.
    virtual bool dragsFromPress() const { return false; }
    // False leaves the drag to a handler further up the hierarchy.
    virtual bool acceptsDrag() const { return true; }
    virtual void onBeginDrag(const PointerEventData& event) {}
    virtual void onDrag(const PointerEventData& event) {}
    virtual void onEndDrag(const PointerEventData& event) {}
    // The wheel turned over the handler (steps, positive away from the visitor).
    virtual void onScroll(float steps) {}
};

} // namespace refit
