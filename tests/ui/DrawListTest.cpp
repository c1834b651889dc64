/*
 * Builds small canvases in a test world, runs frames and checks the list of quads the UI hands to
 * the renderer: their order, colour, clip rectangle and texture. Scene objects go in first, step()
 * then runs a frame that lays them out and rebuilds the list, and only after that are the quads
 * read. A change made between frames therefore needs another step() to show. The last fixture
 * leaves out the ready-made UI system to show that a canvas brings it up alone.
 */
#include "UiFixture.h"

#include "platform/render/Graphics.h"
#include "platform/ui/toolkit/CanvasGroup.h"
#include "platform/ui/toolkit/RectMask.h"
#include "platform/ui/toolkit/ToggleMark.h"

namespace refit::test {
namespace {

class DrawListTest : public UiTest {
protected:
    // Returns the Image rather than its object, so a test can go on to switch the graphic itself
    // off.
    Image& colored(const std::string& name, SceneObject& parent, Vec2 pos, Vec2 size, Rgba c) {
        Image& i = *image(name, parent, pos, size).getComponent<Image>();
        i.setColor(c);
        return i;
    }
};

TEST_F(DrawListTest, CanvasesDrawInSortOrderAndElementsInHierarchyOrder) {
    SceneObject& top = canvas("Top", 3);
    SceneObject& bottom = canvas("Bottom", 1);
    colored("T", top, {0, 0}, {10, 10}, {1, 0, 0, 1});
    colored("B1", bottom, {0, 0}, {10, 10}, {0, 1, 0, 1});
    // Left at the default colour, so this quad is recognised by its white.
    SceneObject& b2 = image("B2", bottom, {20, 0}, {10, 10});
    colored("B2child", b2, {0, 0}, {5, 5}, {0, 0, 1, 1});
    step();
    const auto& quads = uiDrawList(*world).quads;
    ASSERT_EQ(quads.size(), 4u);
    // Bottom was created second but has sort order 1 against 3, so its quads come first. Within it
    // a parent precedes its child.
    EXPECT_EQ(quads[0].color, (Rgba{0, 1, 0, 1}));
    EXPECT_EQ(quads[1].color, (Rgba{1, 1, 1, 1}));
    EXPECT_EQ(quads[2].color, (Rgba{0, 0, 1, 1}));
    EXPECT_EQ(quads[2].min, Vec2(20, 0));
    EXPECT_EQ(quads[3].color, (Rgba{1, 0, 0, 1}));
}

TEST_F(DrawListTest, GroupAlphaMultipliesAndInvisibleQuadsAreLeftOut) {
    SceneObject& c = canvas("Canvas");
    SceneObject& panel = box("Panel", c, {0, 0}, {100, 100});
    auto& group = panel.addComponent<CanvasGroup>();
    group.alpha = 0.5f;
    colored("Half", panel, {0, 0}, {10, 10}, {1, 1, 1, 0.5f});
    colored("Clear", panel, {0, 0}, {10, 10}, {1, 1, 1, 0});
    step();
    ASSERT_EQ(ui().drawList().quads.size(), 1u);
    // The group's 0.5 times the image's own 0.5 gives 0.25. "Clear" comes to 0 and yields no quad,
    // which is why the size above is 1.
    EXPECT_FLOAT_EQ(ui().drawList().quads[0].color.a, 0.25f);
    group.alpha = 0;
    step();
    EXPECT_TRUE(ui().drawList().quads.empty());
}

TEST_F(DrawListTest, MasksGiveClipRectanglesAndDropWhatLiesOutside) {
    SceneObject& c = canvas("Canvas");
    SceneObject& viewport = box("Viewport", c, {100, 100}, {100, 100});
    viewport.addComponent<RectMask>();
    // Inner lies at (150, 150)-(250, 250) on screen and the viewport ends at (200, 200), so only a
    // 50 by 50 corner of it can show.
    SceneObject& inner = box("Inner", viewport, {50, 50}, {100, 100});
    inner.addComponent<RectMask>();
    colored("Partly", inner, {0, 0}, {100, 100}, {1, 0, 0, 1});
    colored("Outside", viewport, {0, 300}, {10, 10}, {0, 1, 0, 1});
    step();
    const auto& quads = ui().drawList().quads;
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].min, Vec2(150, 150));
    EXPECT_EQ(quads[0].clipMin, Vec2(150, 150));
    EXPECT_EQ(quads[0].clipMax, Vec2(200, 200)); // the two masks intersected
}

TEST_F(DrawListTest, TextsAndRawImagesBecomeTexturedQuads) {
    SceneObject& c = canvas("Canvas");
    SceneObject& label = box("Label", c, {10, 10}, {300, 40});
    Text& text = label.addComponent<Text>();
    // Eight characters but seven quads, as the space draws nothing. The accented letter takes more
    // than one byte in UTF-8 and must still come out as one glyph.
    text.text = "Éclat 12";
    text.fontSize = 24;
    text.setColor({0, 0, 0, 1});
    SceneObject& screen = box("Screen", c, {0, 100}, {64, 36});
    auto frame = std::make_shared<Texture>(64, 36);
    screen.addComponent<RawImage>().texture = frame;
    step();
    const auto& quads = ui().drawList().quads;
    ASSERT_EQ(quads.size(), 8u); // seven glyphs and the video frame
    // The label precedes the raw image in the hierarchy, so quads 0 to 6 are glyphs and 7 is the
    // frame. The bounds are the label's box, which starts at (10, 10) and ends at y = 50.
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_TRUE(quads[i].alphaTexture);
        EXPECT_NE(quads[i].texture, nullptr);
        EXPECT_GE(quads[i].min.x, 10.0f);
        EXPECT_GE(quads[i].min.y, 10.0f);
        EXPECT_LE(quads[i].max.y, 50.0f);
    }
    EXPECT_LT(quads[0].min.x, quads[1].min.x);
    EXPECT_EQ(quads[7].texture, frame);
    EXPECT_FALSE(quads[7].alphaTexture);
}

TEST_F(DrawListTest, AToggleMarkShowsWhileTheToggleIsOn) {
    SceneObject& c = canvas("Canvas");
    SceneObject& box = image("Box", c, {0, 0}, {20, 20});
    Toggle& toggle = box.addComponent<Toggle>();
    SceneObject& mark = image("Mark", box, {4, 4}, {12, 12});
    mark.addComponent<ToggleMark>();
    colored("Inside", mark, {0, 0}, {2, 2}, {1, 0, 0, 1});
    // The toggle starts switched on, so box, mark and the image inside the mark are all drawn.
    step();
    EXPECT_EQ(ui().drawList().quads.size(), 3u);
    toggle.setIsOn(false);
    step();
    ASSERT_EQ(ui().drawList().quads.size(), 2u); // the mark's own image only goes
    EXPECT_EQ(ui().drawList().quads[1].color, (Rgba{1, 0, 0, 1}));
    // The point lies on the mark, a child of the toggle's object. click() runs the frame itself,
    // so the new count can be read without a step().
    click({10, 10});
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(ui().drawList().quads.size(), 3u);
}

TEST_F(DrawListTest, TheListIsBuiltOncePerFrameAfterTheAnimatePhase) {
    SceneObject& c = canvas("Canvas");
    Image& i = colored("I", c, {0, 0}, {10, 10}, {1, 1, 1, 1});
    step();
    EXPECT_EQ(ui().drawList().quads.size(), 1u);
    i.setEnabled(false);
    EXPECT_EQ(ui().drawList().quads.size(), 1u); // still this frame's list
    step();
    EXPECT_TRUE(ui().drawList().quads.empty());
}

// Only the toolkit registered: the UI system is not made by the test.
class UiStartTest : public WorldTest {
protected:
    // Registration happens in the constructor, before the test body adds its first UI component.
    UiStartTest() { registerUi(TypeRegistry::instance()); }
};

TEST_F(UiStartTest, ACanvasAloneStartsTheUiAndIsDrawn) {
    // A fade overlay as the flow scenes make it: a canvas and an image, nothing of the toolkit.
    SceneObject& c = createObject("Canvas");
    c.addComponent<Canvas>();
    createObject("Overlay", &c).addComponent<Image>().setColor({0, 0, 0, 1});
    // The system is there as soon as the canvas has been added, before the first frame has run.
    EXPECT_NE(world->findSystem<UiSystem>(), nullptr);
    step();
    Graphics& g = Graphics::of(*world);
    ASSERT_EQ(g.uiDrawList().quads.size(), 1u);
    // The overlay has no RectTransform, so it takes the whole canvas and its quad ends at the
    // screen's far corner.
    EXPECT_EQ(g.uiDrawList().quads[0].max,
              Vec2(static_cast<float>(g.screenWidth()), static_cast<float>(g.screenHeight())));
}

} // namespace
} // namespace refit::test
