/*
 * Loads a scroll panel from scene text and checks that the toolkit components named in it work
 * together, then that a bad enum value is refused with a useful message. The text is parsed into a
 * scene, the scene is added to the world, and a frame connects content, view and bar. References
 * are written as an object path and a component type, and may point to objects that come later in
 * the text.
 */
#include "UiFixture.h"

#include "platform/scene/SceneFile.h"
#include "platform/ui/toolkit/ScrollRect.h"
#include "platform/ui/toolkit/Scrollbar.h"

namespace refit::test {
namespace {

class SceneDataTest : public UiTest {};

// A detail panel as a scene authors it: a scroll view over a long text, its bar, a button.
const char* const DetailScene = R"({
  "objects": [
    {"name": "Canvas", "components": [{"type": "Canvas", "sortOrder": 2}], "children": [
      {"name": "View", "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
          "anchoredPosition": [100, 100], "sizeDelta": [300, 200]},
         {"type": "Image", "color": [0, 0, 0, 0.5]},
         {"type": "RectMask"},
         {"type": "ScrollRect", "content": "Canvas/View/Content#RectTransform",
          "verticalScrollbar": "Canvas/Bar#Scrollbar"}],
       "children": [
         {"name": "Content", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0, 0],
             "sizeDelta": [0, 800]}]}]},
      {"name": "Bar", "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
          "anchoredPosition": [400, 100], "sizeDelta": [20, 200]},
         {"type": "Image"},
         {"type": "Scrollbar", "direction": "BottomToTop", "value": 1,
          "handleRect": "Canvas/Bar/Handle#RectTransform"}],
       "children": [
         {"name": "Handle", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
             "sizeDelta": [0, 0]},
            {"type": "Image"}]}]},
      {"name": "Group", "components": [
         {"type": "CanvasGroup", "alpha": 0.5, "interactable": false, "blocksRaycasts": true}]}
    ]}
  ]
})";

TEST_F(SceneDataTest, ToolkitComponentsAreAuthoredByName) {
    world->addScene(SceneFile::parse(*world, DetailScene, "detail.json"));
    step();
    // Objects are looked up by the same paths the scene text uses for its references.
    SceneObject* view = world->findObject("Canvas/View");
    SceneObject* handle = world->findObject("Canvas/Bar/Handle");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(handle, nullptr);
    // The handle is authored to fill the bar, so its smaller rectangle below comes from the scroll
    // view: 200 of 800 units visible makes a quarter of the bar's 200, or 50.
    EXPECT_EQ(ui().screenRectOf(*view), (UiRect{{100, 100}, {400, 300}}));
    EXPECT_EQ(ui().screenRectOf(*world->findObject("Canvas/View/Content")),
              (UiRect{{100, 100}, {400, 900}}));
    // The bar shows a quarter of the content, at the top.
    EXPECT_EQ(ui().screenRectOf(*handle), (UiRect{{400, 100}, {420, 150}}));
    auto* bar = world->findObject("Canvas/Bar")->getComponent<Scrollbar>();
    // The bar runs from bottom to top, so 0 is the lower end. The content moves up by 800 - 200 =
    // 600 in the next frame, from y = 100 to -500, and its end meets the view's lower edge at 300.
    bar->setValue(0);
    step();
    EXPECT_EQ(ui().screenRectOf(*world->findObject("Canvas/View/Content")),
              (UiRect{{100, -500}, {400, 300}}));
}

TEST_F(SceneDataTest, AnUnknownDirectionNamesTheField) {
    std::string text = DetailScene;
    // 13 is the length of the word with its two quotes. If the word were no longer in the scene,
    // replace() would throw a different exception and the test would fail instead of passing for
    // nothing.
    text.replace(text.find("\"BottomToTop\""), 13, "\"Upwards\"");
    try {
        // The error has to come from parsing itself, as the result is never added to the world.
        SceneFile::parse(*world, text, "detail.json");
        FAIL() << "the scene loaded";
    } catch (const SceneLoadError& e) {
        std::string what = e.what();
        // The message must carry both the file name and the rejected value, so that whoever wrote
        // the scene can find the place.
        EXPECT_NE(what.find("detail.json"), std::string::npos) << what;
        EXPECT_NE(what.find("Upwards"), std::string::npos) << what;
    }
}

} // namespace
} // namespace refit::test
