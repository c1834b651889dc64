// The screen's edge smoothing on the software rasterizer: slanted edges get in-between shades,
// everything away from an edge keeps its pixel, and a screen saved as an image is opaque.

#include "render/RenderFixture.h"

#include "platform/render/Graphics.h"

namespace refit::test {
namespace {

// An image step that copies the camera's picture as it is (the way a post effect ends).
class PlainCopyStep : public Component {
    REFIT_TYPE(PlainCopyStep, Component)
public:
    void onImageRendered(RenderImage& source, RenderImage& destination) override {
        Graphics::of(world()).blit(source, &destination);
    }
};
void PlainCopyStep::bind(TypeBuilder<PlainCopyStep>&) {}

class EdgeSmoothingTest : public RenderTest {
protected:
    // A white slab turned 20 degrees on black, drawn without and then with smoothing.
    void expectSmoothedSlab(bool throughAnImageStep) {
        Camera& camera = addCamera("Main Camera", {0, 0, 0, 1});
        if (throughAnImageStep)
            camera.sceneObject().addComponent<PlainCopyStep>();
        addShape("Slab", primitives::quad(2), {0, 0, 0}, {1, 1, 1, 1}, "Refit/Unlit")
            .setLocalEulerAngles({0, 0, 20});
        frame();
        const Texture hard = pixels;
        ASSERT_EQ(inBetween(hard), 0) << "the rasterizer alone draws hard edges";
        Graphics::of(*world).setSmoothEdges(true);
        frame();
        // The slab's outline is some 250 pixels long: most of its steps are softened.
        EXPECT_GT(inBetween(pixels), 100);
        int changedAwayFromEdges = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                bool nearEdge = false;
                for (int dy = -2; dy <= 2 && !nearEdge; ++dy)
                    for (int dx = -2; dx <= 2 && !nearEdge; ++dx) {
                        int nx = std::clamp(x + dx, 0, Width - 1);
                        int ny = std::clamp(y + dy, 0, Height - 1);
                        std::size_t a = (static_cast<std::size_t>(y) * Width + x) * 4;
                        std::size_t b = (static_cast<std::size_t>(ny) * Width + nx) * 4;
                        nearEdge = hard.pixels()[a] != hard.pixels()[b];
                    }
                std::size_t i = (static_cast<std::size_t>(y) * Width + x) * 4;
                if (!nearEdge && pixels.pixels()[i] != hard.pixels()[i])
                    ++changedAwayFromEdges;
            }
        EXPECT_EQ(changedAwayFromEdges, 0);
    }

    // Pixels neither background nor shape: what smoothing adds along an edge.
    static int inBetween(const Texture& t) {
        int n = 0;
        for (std::size_t i = 0; i < t.pixels().size(); i += 4)
            n += t.pixels()[i] > 24 && t.pixels()[i] < 231 ? 1 : 0;
        return n;
    }
};

TEST_F(EdgeSmoothingTest, SlantedEdgesGetInBetweenShadesAndFlatAreasKeepTheirPixels) {
    expectSmoothedSlab(false);
}

// A post effect that ends in a plain copy to the screen leaves the same edges to smooth.
TEST_F(EdgeSmoothingTest, EdgesCopiedToTheScreenByAnImageStepAreSmoothedToo) {
    TypeRegistry::instance().add<PlainCopyStep>();
    expectSmoothedSlab(true);
}

// A camera's background colour with alpha 0 (the default camera's) is shown as its colour in a
// window; a saved frame must be the same picture, not a transparent one a viewer shows white.
TEST_F(EdgeSmoothingTest, TheScreenReadsBackOpaqueWhateverAlphaTheCamerasLeft) {
    addCamera("Main Camera", {0.2f, 0.4f, 0.6f, 0});
    addShape("Glass", primitives::quad(2), {0, 0, 0}, {1, 0, 0, 0.5f}, "Refit/Transparent");
    frame();
    Pixel background = at(2, 2), glass = at(Width / 2, Height / 2);
    EXPECT_EQ(background.a, 255);
    EXPECT_NEAR(background.b, 153, 1);
    EXPECT_EQ(glass.a, 255);
    EXPECT_GT(glass.r, background.r + 40); // red glass over the background
}

} // namespace
} // namespace refit::test
