#pragma once
// The gesture tests' world: gestures and the UI registered, a 1280 × 720 screen, a main camera
// ten units in front of the origin looking at it, and fingers put down, moved and lifted a frame
// at a time.

#include "platform/gesture/RegisterGesture.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/toolkit/RegisterUi.h"
#include "support/TestWorld.h"

#include <vector>

namespace refit::test {

class GestureTest : public WorldTest {
protected:
    GestureTest() {
        registerUi(TypeRegistry::instance());
        registerGesture(TypeRegistry::instance());
        input().setScreenSize({1280, 720});
        SceneObject& c = createObject("Main Camera");
        c.setPosition({0, 0, -10});
        camera = &c.addComponent<Camera>();
        camera->isMain = true;
    }

    Input& input() { return Input::of(*world); }

    // The fingers on the screen for one frame ([] lifts them all).
    void fingers(const std::vector<Vec2>& at) {
        input().setTouches(at);
        step();
    }
    // Two fingers on a horizontal line through the screen centre, spread apart.
    static std::vector<Vec2> pinch(float spread) {
        return {{640 - spread / 2, 360}, {640 + spread / 2, 360}};
    }
    // Two fingers on a line through the screen centre at angle degrees (counter-clockwise on
    // the screen), 200 pixels apart.
    static std::vector<Vec2> twist(float degrees);

    Camera* camera = nullptr;
};

} // namespace refit::test
