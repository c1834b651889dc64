#pragma once
// Sizes its element to the preferred size of the Text on the same object: the height of the
// wrapped text at the element's width (verticalFit), the width of its longest line
// (horizontalFit). A scroll view's content uses it for a long text.

#include "platform/scene/Component.h"

namespace refit {

class ContentSizeFitter : public Component {
    REFIT_TYPE(ContentSizeFitter, Component)

public:
    bool horizontalFit = false;
    bool verticalFit = true;
};

} // namespace refit
