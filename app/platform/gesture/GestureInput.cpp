#include "platform/gesture/GestureInput.h"

#include "platform/ui/toolkit/UiSystem.h"

namespace refit {

GestureInput::GestureInput(World& world) : world_(world) {
    // The input system's phase runs first: this one reads the frame's touches. A world without
    // a UI gets none made for it: no finger is then on the UI.
    Input::of(world);
}

void GestureInput::input() {
    const Input& input = Input::of(world_);
    const UiSystem* ui = world_.findSystem<UiSystem>();
    fingers_.clear();
    onScreen_ = 0;
    for (const Touch& t : input.touches()) {
        if (t.phase == TouchPhase::Began)
            onUi_[t.fingerId] = ui && ui->raycast(t.position) != nullptr;
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            onUi_.erase(t.fingerId);
            continue;
        }
        ++onScreen_;
        auto it = onUi_.find(t.fingerId);
        if (it == onUi_.end() || !it->second)
            fingers_.push_back(t);
    }
}

} // namespace refit
