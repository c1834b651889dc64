#pragma once
// The UI tests' world: the toolkit registered, a 1280x720 screen, and helpers that build
// canvases and elements in code.

#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/toolkit/RectTransform.h"
#include "platform/ui/toolkit/RegisterUi.h"
#include "platform/ui/toolkit/UiSystem.h"
#include "support/TestWorld.h"

namespace refit::test {

class UiTest : public WorldTest {
protected:
    UiTest() {
        registerUi(TypeRegistry::instance());
        input().setScreenSize({1280, 720});
        UiSystem::of(*world);
    }
    Input& input() { return Input::of(*world); }
    UiSystem& ui() { return UiSystem::of(*world); }

    SceneObject& canvas(const std::string& name, int sortOrder = 0) {
        SceneObject& o = createObject(name);
        o.addComponent<Canvas>().sortOrder = sortOrder;
        return o;
    }
    // An element at a fixed place: the top-left corner at pos, of the given size, anchored at
    // the parent's top left.
    SceneObject& box(const std::string& name, SceneObject& parent, Vec2 pos, Vec2 size) {
        SceneObject& o = createObject(name, &parent);
        auto& r = o.addComponent<RectTransform>();
        r.anchorMin = r.anchorMax = {0, 0};
        r.pivot = {0, 0};
        r.anchoredPosition = pos;
        r.sizeDelta = size;
        return o;
    }
    SceneObject& image(const std::string& name, SceneObject& parent, Vec2 pos, Vec2 size) {
        SceneObject& o = box(name, parent, pos, size);
        o.addComponent<Image>();
        return o;
    }
    void click(Vec2 at) {
        input().pointerDown(at);
        input().pointerUp(at);
        step();
    }
    void drag(Vec2 from, Vec2 to, int moves = 4) {
        input().pointerDown(from);
        step();
        for (int i = 1; i <= moves; ++i) {
            input().pointerMove(from + (to - from) * (static_cast<float>(i) / moves));
            step();
        }
        input().pointerUp(to);
        step();
    }
};

} // namespace refit::test
