/*
 * Checks that the operations of SliderBehaviour set their value through the Slider on the same
 * object, so that its limits and its change signal apply. One test records what listeners hear;
 * another wires the signal to a Spliter and follows a value from the slider to the pieces and back
 * home.
 */
#include "explode/SliderBehaviour.h"
#include "platform/ui/Slider.h"

#include "explode/ExplodeTest.h"

#include <functional>

namespace refit {
namespace {

class SliderBehaviourTest : public test::ExplodeTest {
protected:
    SliderBehaviourTest() {
        auto& o = createObject("Slider");
        behaviour = &o.addComponent<SliderBehaviour>();
        slider = o.getComponent<Slider>();
        // The range fits a five-piece specimen: -1 means nothing is out, 0 to 4 are the piece
        // indices.
        slider->setMinValue(-1);
        slider->setMaxValue(4);
        slider->setWholeNumbers(true);
        slider->setValueWithoutNotify(-1);
        slider->onValueChanged.addListener([this](float v) { heard.push_back(v); });
        step(Dt);
    }
    SliderBehaviour* behaviour = nullptr;
    Slider* slider = nullptr;
    std::vector<float> heard;
};

TEST_F(SliderBehaviourTest, OperationsAssignThroughTheSlider) {
    struct Case {
        // A function rather than a member pointer: gcc's alignment check misreads calls
        // through member pointers.
        std::function<void(SliderBehaviour&)> op;
        float start;
        std::vector<float> heard;
    };
    const Case cases[] = {
        {[](SliderBehaviour& b) { b.Next(); }, 1, {2}},
        {[](SliderBehaviour& b) { b.Previous(); }, 1, {0}},
        {[](SliderBehaviour& b) { b.Next(); }, 4, {}},      // at the maximum: nobody hears
        {[](SliderBehaviour& b) { b.Previous(); }, -1, {}}, // at the minimum
        {[](SliderBehaviour& b) { b.SetMaxValue(); }, 0, {4}},
        {[](SliderBehaviour& b) { b.SetMinValue(); }, 0, {-1}},
        {[](SliderBehaviour& b) { b.SetMinValue(); }, -1, {}},
    };
    for (auto& c : cases) {
        // Set without notifying, so that heard holds only what the operation itself sends.
        slider->setValueWithoutNotify(c.start);
        heard.clear();
        c.op(*behaviour);
        EXPECT_EQ(heard, c.heard) << "from " << c.start;
    }
    slider->setValueWithoutNotify(0);
    heard.clear();
    // 7 is limited to 4, a change from 0 that is heard once. Setting 4 again changes nothing, so
    // the list keeps its single entry.
    behaviour->SetValue(7);
    EXPECT_EQ(slider->value(), 4);
    behaviour->SetValue(4);
    EXPECT_EQ(heard, std::vector<float>{4});
}

TEST_F(SliderBehaviourTest, WiredSliderDrivesTheExplodedView) {
    auto& spliter = buildSpecimen(fivePieces());
    step(Dt);
    // As the scene wires it: the slider's own value to Split, the float overload.
    slider->onValueChanged.addAuthored({Ref<EngineObject>(&spliter), "Split", std::nullopt});
    // From -1 to 0: the signal reaches Split within the call, so the index can be read without a
    // frame in between.
    behaviour->Next();
    EXPECT_EQ(spliter.LastSplittedIndex(), 0);
    behaviour->SetValue(3);
    EXPECT_EQ(spliter.LastSplittedIndex(), 3);
    // Lets the staggered moves of the jump to 3 finish first, since a move still waiting would
    // fire during the way home.
    advance(2.0, Dt);
    behaviour->SetMinValue();
    EXPECT_EQ(spliter.LastSplittedIndex(), -1);
    advance(2.0, Dt);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(pieces[static_cast<std::size_t>(i)]->activeSelf()) << i;
        // Rest places are on the unit circle, local to the root; the tolerance covers rounding in
        // the tweened places.
        EXPECT_NEAR(glm::distance(pieces[static_cast<std::size_t>(i)]->localPosition(),
                                  fivePieces()[static_cast<std::size_t>(i)]),
                    0.0f, 1e-5f);
    }
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

TEST_F(SliderBehaviourTest, AddingItAddsASliderWhenThereIsNone) {
    auto& o = createObject("Bare");
    // The fixture's constructor relies on this too: it fetches the Slider right after adding only
    // the behaviour.
    o.addComponent<SliderBehaviour>();
    EXPECT_NE(o.getComponent<Slider>(), nullptr);
}

} // namespace
} // namespace refit
