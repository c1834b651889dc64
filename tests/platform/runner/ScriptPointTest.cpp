#include "platform/runner/ScriptPoint.h"

#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/runner/ScriptRunner.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

namespace refit {
namespace {

using nlohmann::json;

// An 800x600 screen whose main camera draws into a framed view: from x 200 to 600 and, from the
// top, y 150 to 300 (the camera's rect counts from the bottom left).
class ScriptPointTest : public test::WorldTest {
protected:
    ScriptPointTest() {
        Graphics::of(*world).setScreenSize(800, 600);
        camera = &createObject("Main Camera").addComponent<Camera>();
        camera->isMain = true;
        camera->rect = {0.25f, 0.5f, 0.5f, 0.25f};
    }
    Camera* camera = nullptr;
};

struct Case {
    const char* value;
    bool offset;
    std::optional<Vec2> expected; // none: an error
    const char* error = "";
};

TEST_F(ScriptPointTest, PointsAndOffsetsInPixelsOrFractionsOfTheScreenOrTheView) {
    const Case cases[] = {
        // Pixels stay pixels, on the screen or off it.
        {"[640, 360]", false, Vec2{640, 360}},
        {"[-5, 2000.5]", false, Vec2{-5, 2000.5f}},
        {"[-180, 0]", true, Vec2{-180, 0}},
        // Fractions of the screen, from its top left.
        {R"({"screen": [0.5, 0.25]})", false, Vec2{400, 150}},
        {R"({"screen": [1, 1]})", false, Vec2{800, 600}},
        {R"({"screen": [0.1, -0.5]})", true, Vec2{80, -300}},
        // Fractions of the view, from its top left, whatever the screen around it.
        {R"({"view": [0, 0]})", false, Vec2{200, 150}},
        {R"({"view": [0.5, 0.5]})", false, Vec2{400, 225}},
        {R"({"view": [1, 1]})", false, Vec2{600, 300}},
        {R"({"view": [0.5, -1]})", true, Vec2{200, -150}},
        // What is wrong, and where.
        {R"({"view": [1.5, 0]})", false, std::nullopt,
         "/drag/view/0: expected fractions of the view from 0 to 1, found 1.5"},
        {R"({"screen": [0.5, -0.1]})", false, std::nullopt,
         "/drag/screen/1: expected fractions of the screen from 0 to 1, found -0.1"},
        {R"({"view": [-1.5, 0]})", true, std::nullopt,
         "/drag/view/0: expected fractions of the view from -1 to 1, found -1.5"},
        {R"({"screen": [0.5]})", false, std::nullopt,
         "/drag/screen: expected [x, y] in fractions of the screen"},
        {R"({"view": "middle"})", false, std::nullopt,
         "/drag/view: expected [x, y] in fractions of the view"},
        {R"({"view": [0.5, null]})", false, std::nullopt,
         "/drag/view/1: expected fractions of the view from 0 to 1, found null"},
        {R"({"screen": [0.1, 0.1], "view": [0.1, 0.1]})", false, std::nullopt,
         R"(/drag: expected [x, y] in pixels, {"screen": [x, y]} or {"view": [x, y]} in fractions)"},
        {R"({"window": [0.1, 0.1]})", true, std::nullopt,
         R"(/drag: expected [x, y] in pixels, {"screen": [x, y]} or {"view": [x, y]} in fractions)"},
        {R"([10, "a"])", false, std::nullopt,
         R"(/drag/1: expected screen pixels from -1000000 to 1000000, found "a")"},
        {"[1e39, 0]", true, std::nullopt,
         "/drag/0: expected screen pixels from -1000000 to 1000000, found 1e+39"},
        {"[1, 2, 3]", false, std::nullopt, "/drag: expected [x, y] in screen pixels"},
    };
    PointerFrames frames = pointerFramesOf(*world);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.offset ? " as an offset" : " as a point"));
        json value = json::parse(c.value);
        auto read = [&] {
            return c.offset ? scriptOffset(value, frames, "/drag")
                            : scriptPoint(value, frames, "/drag");
        };
        if (c.expected) {
            Vec2 p = read();
            EXPECT_FLOAT_EQ(p.x, c.expected->x);
            EXPECT_FLOAT_EQ(p.y, c.expected->y);
        } else {
            try {
                read();
                ADD_FAILURE() << "no error";
            } catch (const ScriptError& e) {
                EXPECT_EQ(std::string(e.what()), c.error);
            }
        }
    }
}

TEST_F(ScriptPointTest, TheViewFollowsTheCameraAndNeedsOne) {
    // The whole screen when the camera draws on all of it.
    camera->rect = {0, 0, 1, 1};
    EXPECT_EQ(scriptPoint(json::parse(R"({"view": [0.5, 0.5]})"), pointerFramesOf(*world), "/at"),
              Vec2(400, 300));
    // A screen in portrait with the view framed across its middle.
    Graphics::of(*world).setScreenSize(720, 1280);
    camera->rect = {0, 0.25f, 1, 0.5f};
    EXPECT_EQ(scriptPoint(json::parse(R"({"view": [0.25, 0]})"), pointerFramesOf(*world), "/at"),
              Vec2(180, 320));

    camera->setEnabled(false);
    camera->isMain = false;
    PointerFrames none = pointerFramesOf(*world);
    EXPECT_FALSE(none.view);
    EXPECT_EQ(scriptPoint(json::parse(R"({"screen": [0.5, 0.5]})"), none, "/at"), Vec2(360, 640));
    try {
        scriptPoint(json::parse(R"({"view": [0.5, 0.5]})"), none, "/at");
        ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(),
                     "/at/view: no main camera in the loaded scenes to take the view from");
    }
}

// A step that places its fault inside itself is named by one location under the script's.
TEST_F(ScriptPointTest, AStepsErrorLocationJoinsTheScripts) {
    ScriptRunner::registerStep("pointAt", [](ScriptRunner& r, const json& step) {
        scriptPoint(step["pointAt"], pointerFramesOf(r.world()), "/pointAt");
    });
    std::ostringstream out;
    ScriptRunner runner(*world, out);
    try {
        runner.run(json::parse(R"({"steps": [{"frames": 1}, {"pointAt": {"view": [0.5, 2]}}]})"));
        ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_STREQ(
            e.what(),
            "/steps/1/pointAt/view/1: expected fractions of the view from 0 to 1, found 2");
    }
}

} // namespace
} // namespace refit
