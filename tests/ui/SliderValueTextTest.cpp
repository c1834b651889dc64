/*
 * Runs a slider's value through a SliderValueText into a Text and compares the string found there
 * after a frame. The first test keeps the three components on one object and changes range, offset
 * and format between frames; the second spreads them over three objects, joined by the slider and
 * text fields. The last leaves the slider out and reads the log instead.
 */
#include "UiFixture.h"

#include "platform/ui/toolkit/SliderValueText.h"

namespace refit::test {
namespace {

class SliderValueTextTest : public UiTest {};

TEST_F(SliderValueTextTest, WritesTheFormatWithTheValueAndMaximum) {
    struct Case {
        const char* what;
        float min, max;
        bool whole;
        float value, offset;
        const char* format;
        const char* expected;
    };
    // The offset is added to the value and to the maximum alike: 2 of 102 with offset 1 reads "3
    // of 103". Whole-number sliders print without decimals, others with two. An unknown name such
    // as {min} stays in the text as written.
    const Case cases[] = {
        {"piece count", -1, 102, true, 2, 1, "{value} of {max}", "3 of 103"},
        {"bare placeholders: the value, then the maximum", -1, 102, true, 2, 1, "{} sur {} {}",
         "3 sur 103 103"},
        {"nothing out yet", -1, 102, true, -1, 1, "{value} of {max}", "0 of 103"},
        {"clamped to the maximum", -1, 102, true, 500, 1, "{value} of {max}", "103 of 103"},
        {"no placeholders", 0, 1, false, 0.5f, 0, "Opacity", "Opacity"},
        {"fractions", 0, 1, false, 0.25f, 0, "{value}/{max}", "0.25/1.00"},
        {"repeated and unknown placeholders", 0, 9, true, 4, 0, "{value}{value} {min}", "44 {min}"},
    };
    SceneObject& c = canvas("Canvas");
    SceneObject& o = createObject("Count", &c);
    auto& slider = o.addComponent<Slider>();
    auto& text = o.addComponent<Text>();
    auto& shown = o.addComponent<SliderValueText>();
    for (const Case& k : cases) {
        // The range goes in before the value, so that 500 meets this case's maximum of 102 and not
        // the previous case's.
        slider.setMinValue(k.min);
        slider.setMaxValue(k.max);
        slider.setWholeNumbers(k.whole);
        slider.setValue(k.value);
        shown.offset = k.offset;
        shown.format = k.format;
        step();
        EXPECT_EQ(text.text, k.expected) << k.what;
    }
}

TEST_F(SliderValueTextTest, FollowsASliderElsewhereAlsoWhenSetWithoutNotifying) {
    SceneObject& c = canvas("Canvas");
    auto& slider = createObject("Slider", &c).addComponent<Slider>();
    slider.setMinValue(-1);
    slider.setMaxValue(9);
    slider.setWholeNumbers(true);
    auto& label = createObject("Label", &c).addComponent<Text>();
    auto& shown = createObject("Binding", &c).addComponent<SliderValueText>();
    shown.slider = slider;
    shown.text = label;
    shown.offset = 1;
    shown.format = "{value} of {max}";
    step();
    EXPECT_EQ(label.text, "1 of 10");
    // The label has to follow the value itself, with no change event to prompt it: 4 plus the
    // offset 1 gives 5.
    slider.setValueWithoutNotify(4);
    step();
    EXPECT_EQ(label.text, "5 of 10");
}

TEST_F(SliderValueTextTest, AMissingSliderOrTextIsOneErrorNamingTheObject) {
    SceneObject& c = canvas("Canvas");
    SceneObject& o = createObject("Count", &c);
    o.addComponent<Text>();
    o.addComponent<SliderValueText>();
    clearLog();
    // Three frames against a list of exactly one message: the error must not come back each frame.
    stepFrames(3);
    EXPECT_EQ(logTexts(LogLevel::Error),
              (std::vector<std::string>{
                  "Canvas/Count: SliderValueText has no slider (none given and none on the "
                  "object)"}));
}

} // namespace
} // namespace refit::test
