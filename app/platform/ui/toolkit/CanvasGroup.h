#pragma once
// A group setting for a UI element and everything below it: the alpha multiplies the colours
// drawn, interactable switches the controls off for the pointer, blocksRaycasts takes the
// elements out of hit tests. Nested groups combine (alpha multiplies, the switches must all be
// on) unless ignoreParentGroups starts a fresh combination here. A disabled group has no effect.

#include "platform/scene/Component.h"

namespace refit {

class CanvasGroup : public Component {
    REFIT_TYPE(CanvasGroup, Component)

public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    void onCreate() override;
};

} // namespace refit
