// What the visitor sees of the AR view, rendered headless: the camera picture behind the scene,
// upright, and markers at the card's corners drawn within a few pixels of where the picture
// shows the corners.

#include "render/RenderFixture.h"

#include "platform/Platform.h"
#include "platform/ar/Tracking.h"
#include "platform/ar/cv/ImageTrackingSystem.h"
#include "platform/ar/cv/SyntheticCameraSource.h"
#include "platform/assets/AssetStore.h"

#include <cmath>

namespace refit::test {
namespace {

class ArViewImageTest : public RenderTest {
protected:
    ArViewImageTest() {
        registerPlatform(TypeRegistry::instance());
        Graphics::of(*world).setScreenSize(640, 480);
    }
};

TEST_F(ArViewImageTest, MarkersOnTheCardsCornersLandOnThePicturesCorners) {
    Camera& camera = addCamera();
    camera.nearClipPlane = 0.01f;
    SceneObject& card = createObject("Image Target");
    card.setPosition({0.2f, -0.1f, 0.5f}); // anywhere: the camera is moved to match
    card.addComponent<TrackedTarget>().targetName = "specimen-card";
    float hw = 0.594f / 2, hh = hw * 900 / 1200;
    Vec3 corners[] = {{-hw, 0, hh}, {hw, 0, hh}, {hw, 0, -hh}, {-hw, 0, -hh}};
    for (const Vec3& c : corners) {
        SceneObject& marker =
            addShape("Marker", primitives::cube(0.012f), {0, 0, 0}, {1, 0, 0, 1}, "Refit/Unlit");
        marker.setParent(&card, false);
        marker.setLocalPosition(c);
    }
    AssetStore assets(assetsDir());
    auto source = std::make_unique<ar::SyntheticCameraSource>(
        std::vector<ar::SyntheticCard>{
            ar::syntheticCardOf(ar::loadTarget(assets, "specimen-card"))},
        ar::SyntheticPath(ar::SyntheticPath::Kind::Still),
        ar::CameraIntrinsics::forResolution(640, 480));
    ar::SyntheticCameraSource& feed = *source;
    ar::TrackerSettings settings;
    settings.detectInBackground = false;
    ar::ImageTrackingSystem::install(*world, std::move(source), settings);
    for (int n = 0; n < 8; ++n)
        frame(1.0f / 30);
    ASSERT_EQ(card.getComponent<TrackedTarget>()->status(), TrackingStatus::Tracked);

    // The picture is behind everything, the right way up: away from the card, the screen shows
    // the camera picture's pixels.
    const Texture& shown = *camera.backgroundTexture;
    for (auto [x, y] : {std::pair{20, 20}, std::pair{600, 40}, std::pair{30, 450}}) {
        const std::uint8_t* p = shown.pixels().data() + (static_cast<std::size_t>(y) * 640 + x) * 4;
        Pixel s = at(x, y);
        EXPECT_NEAR(s.r, p[0], 12) << x << "," << y;
        EXPECT_NEAR(s.g, p[1], 12) << x << "," << y;
        EXPECT_NEAR(s.b, p[2], 12) << x << "," << y;
    }
    // Each red marker's centre lies within a few pixels of the picture's corner.
    for (const cv::Point2f& truth : feed.trueCorners("specimen-card")) {
        double sx = 0, sy = 0;
        int count = 0;
        for (int y = static_cast<int>(truth.y) - 15; y <= static_cast<int>(truth.y) + 15; ++y)
            for (int x = static_cast<int>(truth.x) - 15; x <= static_cast<int>(truth.x) + 15; ++x) {
                if (x < 0 || y < 0 || x >= 640 || y >= 480)
                    continue;
                Pixel p = at(x, y);
                if (p.r > 200 && p.g < 80 && p.b < 80)
                    sx += x, sy += y, ++count;
            }
        ASSERT_GT(count, 0) << "no marker near " << truth.x << "," << truth.y;
        EXPECT_LT(std::hypot(sx / count - truth.x, sy / count - truth.y), 3.0)
            << truth.x << "," << truth.y;
    }
}

} // namespace
} // namespace refit::test
