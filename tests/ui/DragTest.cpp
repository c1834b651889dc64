/*
 * Plays pointer input against scrollbars, sliders and scroll views and checks values and screen
 * rectangles in pixels. One fixture builds a vertical scrollbar with its handle; a second extends
 * it with a view 200 pixels high over content of 800, tied to that bar. Screen y grows downwards,
 * while a value of 1 means the top for the view and its bar, so dragging the handle down lowers
 * the value. Layout has to run, directly or through a step, before a changed value shows in the
 * rectangles.
 */
#include "UiFixture.h"

#include "platform/ui/toolkit/ContentSizeFitter.h"
#include "platform/ui/toolkit/RectMask.h"
#include "platform/ui/toolkit/ScrollRect.h"
#include "platform/ui/toolkit/Scrollbar.h"
#include "platform/ui/toolkit/SliderTrack.h"

namespace refit::test {
namespace {

class DragTest : public UiTest {
protected:
    // A vertical bar at (1000, 100)-(1020, 500) with a handle below its track.
    Scrollbar& verticalBar(SceneObject& parent, float size) {
        SceneObject& o = image("Scrollbar", parent, {1000, 100}, {20, 400});
        Scrollbar& bar = o.addComponent<Scrollbar>();
        SceneObject& handle = createObject("Handle", &o);
        // The handle starts by filling the bar; layout then cuts it to the bar's size along its
        // direction, for example 0.25 of 400 = 100 pixels.
        handle.addComponent<RectTransform>().fillParent();
        handle.addComponent<Image>();
        bar.handleRect = handle.getComponent<RectTransform>();
        bar.setSize(size);
        return bar;
    }
};

TEST_F(DragTest, ScrollbarHandleCoversItsSizeAtItsValue) {
    SceneObject& c = canvas("Canvas");
    Scrollbar& bar = verticalBar(c, 0.25f);
    struct Case {
        ScrollbarDirection direction;
        float value;
        UiRect handle;
    };
    // A handle of 100 pixels has 300 to travel, so half way down its top is at 100 + 150 = 250.
    // Sideways, the bar is 20 wide and the handle 5.
    const Case cases[] = {
        {ScrollbarDirection::BottomToTop, 0, {{1000, 400}, {1020, 500}}},
        {ScrollbarDirection::BottomToTop, 1, {{1000, 100}, {1020, 200}}},
        {ScrollbarDirection::TopToBottom, 0, {{1000, 100}, {1020, 200}}},
        {ScrollbarDirection::TopToBottom, 0.5f, {{1000, 250}, {1020, 350}}},
        {ScrollbarDirection::LeftToRight, 1, {{1015, 100}, {1020, 500}}},
        {ScrollbarDirection::RightToLeft, 1, {{1000, 100}, {1005, 500}}},
    };
    for (const Case& k : cases) {
        bar.direction = k.direction;
        bar.setValueWithoutNotify(k.value);
        ui().layout();
        EXPECT_EQ(bar.handleRect->screenRect(), k.handle)
            << static_cast<int>(k.direction) << " at " << k.value;
    }
}

TEST_F(DragTest, ScrollbarValueIsClampedAndHeardOnlyWhenItChanges) {
    SceneObject& c = canvas("Canvas");
    Scrollbar& bar = verticalBar(c, 0.2f);
    std::vector<float> heard;
    bar.onValueChanged.addListener([&](float v) { heard.push_back(v); });
    bar.setValue(2);
    bar.setValue(1);
    bar.setValue(-1);
    bar.setValue(std::nanf(""));
    // 2 is clamped to 1 and heard, 1 changes nothing, -1 is clamped to 0 and heard, and NaN is not
    // heard at all.
    EXPECT_EQ(heard, (std::vector<float>{1, 0}));
    // Three steps allow 0, 0.5 and 1; 0.3 is nearest to 0.5.
    bar.setNumberOfSteps(3);
    bar.setValue(0.3f);
    EXPECT_FLOAT_EQ(bar.value(), 0.5f);
}

TEST_F(DragTest, DraggingTheHandleMovesTheValueWithTheGrip) {
    SceneObject& c = canvas("Canvas");
    Scrollbar& bar = verticalBar(c, 0.25f);
    bar.setValueWithoutNotify(1); // handle at (100..200)
    std::vector<float> heard;
    bar.onValueChanged.addListener([&](float v) { heard.push_back(v); });
    step();
    // Grabbed 10 px below the handle's centre and moved 150 px down: half way.
    drag({1010, 160}, {1010, 310});
    // The handle can travel 300 pixels, so 150 down takes 1 to 0.5. Had its centre jumped to the
    // pointer, the value would be about 0.47.
    EXPECT_NEAR(bar.value(), 0.5f, 1e-4f);
    ASSERT_FALSE(heard.empty());
    EXPECT_NEAR(heard.back(), 0.5f, 1e-4f);
    // Pressing the track far below centres the handle there: the end.
    click({1010, 495});
    // Centred on 495 the handle would start at 445, beyond its lowest position of 400, so the
    // value stops at 0.
    EXPECT_FLOAT_EQ(bar.value(), 0.0f);
}

TEST_F(DragTest, ANonInteractableScrollbarIgnoresThePointer) {
    SceneObject& c = canvas("Canvas");
    Scrollbar& bar = verticalBar(c, 0.25f);
    bar.setValueWithoutNotify(1);
    bar.interactable = false;
    step();
    // On a working bar this drag would cover the full travel and end at 0.
    drag({1010, 150}, {1010, 450});
    EXPECT_FLOAT_EQ(bar.value(), 1.0f);
}

TEST_F(DragTest, SliderTrackPlacesItsPartsAndTakesDrags) {
    SceneObject& c = canvas("Canvas");
    SceneObject& o = image("Slider", c, {100, 100}, {200, 20});
    Slider& slider = o.addComponent<Slider>();
    slider.setMaxValue(10);
    slider.setWholeNumbers(true);
    SliderTrack& track = o.addComponent<SliderTrack>();
    SceneObject& fill = createObject("Fill", &o);
    fill.addComponent<RectTransform>().fillParent();
    SceneObject& handle = createObject("Handle", &o);
    auto& hr = handle.addComponent<RectTransform>();
    hr.fillParent();
    // Ten pixels of width around a point: layout places the handle's centre at the value.
    hr.sizeDelta = {10, 0};
    track.fillRect = fill.getComponent<RectTransform>();
    track.handleRect = &hr;
    std::vector<float> heard;
    slider.onValueChanged.addListener([&](float v) { heard.push_back(v); });
    slider.setValueWithoutNotify(5);
    ui().layout();
    // 5 of 10 is half of the 200 pixels, so the fill ends at x = 200 and the handle spans 195 to
    // 205.
    EXPECT_EQ(ui().screenRectOf(fill), (UiRect{{100, 100}, {200, 120}}));
    EXPECT_EQ(ui().screenRectOf(handle), (UiRect{{195, 100}, {205, 120}}));
    step();
    drag({140, 110}, {260, 110});
    // x = 260 is 160 pixels into the 200, which gives 8 on a scale of 10; the press at 140 gives 2
    // in the same way.
    EXPECT_FLOAT_EQ(slider.value(), 8);
    EXPECT_EQ(heard.front(), 2); // the press on the track jumps there
    EXPECT_EQ(heard.back(), 8);
}

TEST_F(DragTest, ABareSliderIsDraggedAlongItsRectangle) {
    SceneObject& c = canvas("Canvas");
    SceneObject& o = image("Slider", c, {100, 100}, {200, 20});
    Slider& slider = o.addComponent<Slider>();
    step();
    drag({100, 110}, {150, 110});
    // Works without a SliderTrack: 50 of 200 pixels on the default range give 0.25.
    EXPECT_FLOAT_EQ(slider.value(), 0.25f);
}

class ScrollViewTest : public DragTest {
protected:
    ScrollViewTest() {
        SceneObject& c = canvas("Canvas");
        SceneObject& view = image("View", c, {100, 100}, {300, 200});
        scrollRect = &view.addComponent<ScrollRect>();
        view.addComponent<RectMask>();
        content = &box("Content", view, {0, 0}, {300, 800});
        auto& r = *content->getComponent<RectTransform>();
        // The anchors stretch the content over the view's width, so a width delta of 0 means 300
        // pixels, while the height is the plain 800.
        r.anchorMin = {0, 0};
        r.anchorMax = {1, 0};
        r.sizeDelta = {0, 800};
        scrollRect->content = &r;
        // Made with size 1, which the view has to correct to 200 / 800 once it is linked to the
        // bar.
        bar = &verticalBar(c, 1);
        bar->setValueWithoutNotify(1);
        scrollRect->verticalScrollbar = bar;
    }
    // Runs layout first, so a value set just before is already in the rectangle.
    UiRect contentRect() {
        ui().layout();
        return ui().screenRectOf(*content);
    }
    ScrollRect* scrollRect;
    SceneObject* content;
    Scrollbar* bar;
};

TEST_F(ScrollViewTest, TheScrollbarMovesTheContent) {
    EXPECT_EQ(contentRect(), (UiRect{{100, 100}, {400, 900}})); // 1: the top
    EXPECT_FLOAT_EQ(bar->size(), 0.25f);
    bar->setValue(0);
    // The content overflows by 800 - 200 = 600 pixels, so value 0 puts its top at 100 - 600 =
    // -500, and 0.5 puts it at -200.
    EXPECT_EQ(contentRect(), (UiRect{{100, -500}, {400, 300}})); // 0: the bottom
    bar->setValue(0.5f);
    EXPECT_EQ(contentRect(), (UiRect{{100, -200}, {400, 600}}));
    EXPECT_FLOAT_EQ(scrollRect->verticalNormalizedPosition(), 0.5f);
}

TEST_F(ScrollViewTest, ABarLaidOutBeforeItsViewIsSizedInTheSameLayout) {
    SceneObject& view = *content->parent();
    // Under an object made after the bar, which fills the canvas: the view comes after the bar.
    view.setParent(&createObject("Late", view.parent()), false);
    // Given a wrong size on purpose: the single layout below has to correct both the size and the
    // handle drawn from it.
    bar->setSize(1);
    ui().layout();
    EXPECT_FLOAT_EQ(bar->size(), 0.25f);
    EXPECT_EQ(bar->handleRect->screenRect(), (UiRect{{1000, 100}, {1020, 200}}));
}

TEST_F(ScrollViewTest, DraggingTheContentMovesTheScrollbar) {
    step();
    drag({200, 250}, {200, 150}); // up by 100 of 600 overflow pixels
    EXPECT_NEAR(bar->value(), 1 - 100.0f / 600.0f, 1e-4f);
    // The content follows the pointer, so its top goes from 100 to 0.
    EXPECT_NEAR(contentRect().min.y, 0, 1e-3f);
    drag({200, 150}, {200, 900}); // far past the top
    // The pointer moves 750 pixels down but just 100 are left to scroll, so the value stops at 1.
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);
}

TEST_F(ScrollViewTest, TheWheelScrollsTheViewUnderThePointer) {
    scrollRect->scrollSensitivity = 60;
    // The wheel acts on what lies under the pointer, so the pointer is moved over the view first.
    input().pointerMove({200, 200});
    input().scrollWheel(-1);
    step();
    // One notch moves 60 of the 600 overflow pixels, a tenth of the range.
    EXPECT_NEAR(bar->value(), 0.9f, 1e-4f);
}

TEST_F(ScrollViewTest, ADragPastTheThresholdScrollsInsteadOfClicking) {
    SceneObject& row = image("Row", *content, {0, 0}, {300, 50});
    int clicks = 0;
    row.addComponent<Button>().onClick.addListener([&] { ++clicks; });
    step();
    drag({200, 120}, {200, 115}); // below the threshold: a click
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);
    // Forty pixels pass the threshold, so the button pressed at the start must not also count a
    // click.
    drag({200, 140}, {200, 100});
    EXPECT_EQ(clicks, 1);
    EXPECT_LT(bar->value(), 1.0f);
}

TEST_F(ScrollViewTest, ShortContentStaysAtTheTop) {
    content->getComponent<RectTransform>()->sizeDelta = {0, 100};
    bar->setValue(0);
    // Content of 100 in a view of 200 has no overflow, so even value 0 leaves it at the top, and
    // the bar's size is capped at 1.
    EXPECT_EQ(contentRect(), (UiRect{{100, 100}, {400, 200}}));
    EXPECT_FLOAT_EQ(bar->size(), 1.0f);
}

TEST_F(ScrollViewTest, AFittedTextGivesTheContentItsHeight) {
    Text& text = content->addComponent<Text>();
    content->addComponent<ContentSizeFitter>();
    text.fontSize = 20;
    text.text = "one\ntwo\nthree";
    // The new text reaches the content's height through the fitter during the frame, so each
    // change of text needs a step before measuring.
    step();
    float three = contentRect().size().y;
    text.text = "one\ntwo\nthree\nfour\nfive\nsix";
    step();
    float six = contentRect().size().y;
    EXPECT_GT(three, 40.0f);
    // Twice the lines must give twice the height, within a pixel for rounding.
    EXPECT_NEAR(six, 2 * three, 1.0f);
    // The minimum covers a text that is still shorter than the 200 pixels of the view.
    EXPECT_NEAR(bar->size(), std::min(1.0f, 200.0f / six), 1e-4f);
}

} // namespace
} // namespace refit::test
