// The AR camera in a world: statuses reach the target's handlers at the start of a frame, the
// main camera moves so that the target's corners are drawn where the camera picture shows them,
// and bad input (a missing device, file, target or calibration; a camera that stops) is logged
// and leaves the targets lost while the rest goes on.

#include "support/TestWorld.h"

#include "platform/ar/Tracking.h"
#include "platform/ar/cv/ImageTrackingSystem.h"
#include "platform/ar/cv/SyntheticCameraSource.h"
#include "platform/assets/AssetStore.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"

#include <filesystem>
#include <fstream>

using namespace refit;
using namespace refit::ar;
using namespace refit::test;

namespace {

class Recorder : public TargetEventHandler {
    REFIT_TYPE(Recorder, TargetEventHandler)
public:
    std::vector<std::string> events;
    void trackingFound() override {
        TargetEventHandler::trackingFound();
        TrackedTarget* t = getComponent<TrackedTarget>();
        events.push_back(t->hasPose() ? "found" : "found without a pose");
    }
    void trackingLost() override {
        TargetEventHandler::trackingLost();
        events.push_back("lost");
    }
};
void Recorder::bind(TypeBuilder<Recorder>&) {}

// Moves the main camera's view in the frame phase, as layout does, after the AR camera has cut
// its picture for the frame.
class ViewMover : public Component {
    REFIT_TYPE(ViewMover, Component)
public:
    Vec4 rect{0, 0, 1, 1};
    void onFrame() override { getComponent<Camera>()->rect = rect; }
};
void ViewMover::bind(TypeBuilder<ViewMover>&) {}

// A device that stops delivering after some frames, and comes back when reopened.
class StoppingSource : public SyntheticCameraSource {
public:
    using SyntheticCameraSource::SyntheticCameraSource;
    int framesLeft = 1000;
    bool canReopen = false;
    std::string description() const override { return "/dev/video7"; }
    bool read(double time, CameraFrame& frame) override {
        return framesLeft-- > 0 && SyntheticCameraSource::read(time, frame);
    }
    bool reopen() override {
        if (canReopen)
            framesLeft = 1000;
        return canReopen;
    }
};

// The synthetic view held still in front of the card, small and with detection in the frame that
// asks for it, so that a test's frames decide what is found.
ArCameraOptions stillSyntheticView() {
    ArCameraOptions options;
    options.source = ArCameraOptions::Source::Synthetic;
    options.syntheticPath = "still";
    options.syntheticDistance = 1.1f;
    options.syntheticLookHeight = 0;
    options.syntheticWidth = 640;
    options.syntheticHeight = 480;
    options.tracker.detectInBackground = false;
    return options;
}

class ImageTrackingSystemTest : public WorldTest {
protected:
    ImageTrackingSystemTest() {
        TypeRegistry::instance().add<Recorder>();
        TypeRegistry::instance().add<ViewMover>();
        Graphics::of(*world).setScreenSize(640, 480);
        SceneObject& eye = createObject("Main Camera");
        camera = &eye.addComponent<Camera>();
        camera->isMain = true;
        camera->nearClipPlane = 0.01f;
        SceneObject& card = createObject("Image Target");
        // The scene puts the card anywhere: the camera is moved to match.
        card.setPosition({0.3f, -0.4f, 1.0f});
        card.setRotation(glm::angleAxis(glm::radians(20.0f), Vec3(0, 1, 0)));
        target = &card.addComponent<TrackedTarget>();
        target->targetName = "specimen-card";
        recorder = &card.addComponent<Recorder>();
    }

    StoppingSource& install(SyntheticPath path = SyntheticPath(SyntheticPath::Kind::Still)) {
        AssetStore assets(assetsDir());
        auto source = std::make_unique<StoppingSource>(
            std::vector<SyntheticCard>{syntheticCardOf(loadTarget(assets, "specimen-card"))}, path,
            CameraIntrinsics::forResolution(640, 480));
        StoppingSource& s = *source;
        TrackerSettings settings;
        settings.detectInBackground = false;
        ImageTrackingSystem::install(*world, std::move(source), settings);
        return s;
    }

    Camera* camera;
    TrackedTarget* target;
    Recorder* recorder;
};

} // namespace

TEST_F(ImageTrackingSystemTest, TheOverlayLandsOnTheCardsCornersInThePicture) {
    // A wide screen: the 4:3 picture is cropped to it, and the scene drawn to match. The view's
    // centre moved down (room for an interface above) slides the crop and shifts the lens
    // together; asked to move sideways, where the picture has no spare columns, it stays.
    Graphics::of(*world).setScreenSize(1280, 720);
    camera->viewCentre = {0.8f, 0.4f};
    StoppingSource& feed = install(SyntheticPath(SyntheticPath::Kind::Random, 9));
    double worst = 0;
    cv::Rect2d shown;
    for (int n = 0; n < 60; ++n) {
        step(1.0f / 30);
        if (target->status() != TrackingStatus::Tracked)
            continue;
        // The card's corners in the scene, through the 3D camera, against where the picture
        // has them (its rows run down, the screen's up).
        const SceneObject& card = target->sceneObject();
        float hw = 0.594f / 2, hh = hw * 900 / 1200;
        Vec3 corners[] = {{-hw, 0, hh}, {hw, 0, hh}, {hw, 0, -hh}, {-hw, 0, -hh}};
        std::vector<cv::Point2f> truth = feed.trueCorners("specimen-card");
        Vec2 shift;
        shown = ImageTrackingSystem::find(*world)->visibleRegionFor(1280, 720, camera->viewCentre,
                                                                    shift);
        EXPECT_EQ(shift, camera->lensShift);
        double scale = 1280 / shown.width;
        for (int i = 0; i < 4; ++i) {
            Vec3 s = camera->worldToScreenPoint(card.position() + card.rotation() * corners[i]);
            // Screen pixels (y up) to picture pixels (y down, centres at integers).
            cv::Point2d drawn(s.x / scale + shown.x - 0.5, (720 - s.y) / scale + shown.y - 0.5);
            worst =
                std::max(worst, cv::norm(drawn - cv::Point2d(truth[static_cast<std::size_t>(i)])));
        }
    }
    EXPECT_NEAR(camera->lensShift.x, 0, 1e-6);
    EXPECT_NEAR(camera->lensShift.y, -0.2, 1e-6);
    EXPECT_NEAR(shown.y, 60 - 0.2 * 180, 1e-4);
    EXPECT_EQ(target->status(), TrackingStatus::Tracked);
    EXPECT_LT(worst, 3.0);
    // The picture behind the scene is that region of the camera picture.
    ImageTrackingSystem& system = *ImageTrackingSystem::find(*world);
    ASSERT_TRUE(camera->backgroundTexture);
    EXPECT_EQ(camera->backgroundTexture, system.cameraTexture());
    EXPECT_EQ(camera->backgroundTexture->width(), 640);
    EXPECT_EQ(camera->backgroundTexture->height(), 360);
    // The registration report came first, then found with the pose already set.
    ASSERT_GE(recorder->events.size(), 2u);
    EXPECT_EQ(recorder->events[0], "lost");
    EXPECT_EQ(recorder->events[1], "found");
    EXPECT_TRUE(ArSession::of(*world).isEmulation());
}

TEST_F(ImageTrackingSystemTest, AViewFramedIntoPartOfTheScreenShowsTheWholePictureRegistered) {
    // A portrait screen with the view framed into a 4:3 box below its middle: the picture is cut
    // for the box, not the screen (which would crop it to a narrow strip), and the overlay still
    // lands on the card where the box shows it.
    Graphics::of(*world).setScreenSize(720, 1280);
    camera->rect = {0.05f, 0.2f, 0.9f, 0.9f * 720 * 3 / (4 * 1280.0f)};
    const PixelRect box = camera->viewportFor(720, 1280);
    ASSERT_EQ(box, (PixelRect{36, 256, 648, 486}));
    StoppingSource& feed = install(SyntheticPath(SyntheticPath::Kind::Random, 9));
    double worst = 0;
    int tracked = 0;
    cv::Rect2d shown;
    for (int n = 0; n < 60; ++n) {
        step(1.0f / 30);
        if (target->status() != TrackingStatus::Tracked)
            continue;
        ++tracked;
        const SceneObject& card = target->sceneObject();
        float hw = 0.594f / 2, hh = hw * 900 / 1200;
        Vec3 corners[] = {{-hw, 0, hh}, {hw, 0, hh}, {hw, 0, -hh}, {-hw, 0, -hh}};
        std::vector<cv::Point2f> truth = feed.trueCorners("specimen-card");
        shown = ImageTrackingSystem::find(*world)->visibleRegionFor(box.width, box.height);
        double scale = box.width / shown.width;
        for (int i = 0; i < 4; ++i) {
            Vec3 s = camera->worldToScreenPoint(card.position() + card.rotation() * corners[i]);
            // Screen pixels (y up) to the box's, then to picture pixels (y down).
            double x = s.x - box.x, y = box.y + box.height - s.y;
            cv::Point2d drawn(x / scale + shown.x - 0.5, y / scale + shown.y - 0.5);
            worst =
                std::max(worst, cv::norm(drawn - cv::Point2d(truth[static_cast<std::size_t>(i)])));
        }
    }
    EXPECT_GT(tracked, 0);
    EXPECT_LT(worst, 3.0);
    EXPECT_NEAR(camera->aspect(), 4.0f / 3, 1e-2);
    EXPECT_NEAR(camera->pictureAspect, 4.0f / 3, 1e-2);
    ASSERT_TRUE(camera->backgroundTexture);
    EXPECT_EQ(camera->backgroundTexture->width(), 640);
    EXPECT_EQ(camera->backgroundTexture->height(), 480);

    // The view moved to a wide box after the picture was read: the picture drawn in that frame
    // is cut for the wide box already, and the field of view goes with it.
    ViewMover& mover = camera->sceneObject().addComponent<ViewMover>();
    mover.rect = {0, 0.3f, 1, 720.0f * 9 / 16 / 1280};
    step(1.0f / 30);
    const PixelRect wide = camera->viewportFor(720, 1280);
    ASSERT_EQ(wide, (PixelRect{0, 384, 720, 405}));
    EXPECT_EQ(camera->backgroundTexture->width(), 640);
    EXPECT_EQ(camera->backgroundTexture->height(), 360);
    EXPECT_FLOAT_EQ(camera->fieldOfView,
                    ImageTrackingSystem::find(*world)->fieldOfViewFor(wide.width, wide.height));
}

TEST_F(ImageTrackingSystemTest, ThePictureShownIsCentredOnThePrincipalPoint) {
    CameraIntrinsics k = CameraIntrinsics::forResolution(640, 480);
    StoppingSource& feed = install();
    struct Case {
        double cx, cy, fx, fy;
        int screenWidth, screenHeight;
        cv::Rect2d region;
    } cases[] = {
        {319.5, 239.5, 500, 500, 640, 480, {0, 0, 640, 480}},
        {319.5, 239.5, 500, 500, 1280, 720, {0, 60, 640, 360}},
        {299.5, 239.5, 500, 500, 640, 480, {0, 15, 600, 450}},
        // Wider pixels (fx > fy): fewer rows, stretched across.
        {319.5, 239.5, 550, 500, 640, 480, {0, 240.0 / 11, 640, 4800.0 / 11}},
    };
    step();
    ImageTrackingSystem& system = *ImageTrackingSystem::find(*world);
    for (const Case& c : cases) {
        k.cx = c.cx, k.cy = c.cy, k.fx = c.fx, k.fy = c.fy;
        feed.setIntrinsics(k);
        system.tracker()->setIntrinsics(k);
        cv::Rect2d r = system.visibleRegionFor(c.screenWidth, c.screenHeight);
        EXPECT_NEAR(r.x, c.region.x, 1e-6) << c.cx << " " << c.screenWidth;
        EXPECT_NEAR(r.y, c.region.y, 1e-6) << c.cx << " " << c.screenWidth;
        EXPECT_NEAR(r.width, c.region.width, 1e-6) << c.cx << " " << c.screenWidth;
        EXPECT_NEAR(r.height, c.region.height, 1e-6) << c.cx << " " << c.screenWidth;
        // The field of view shows exactly those rows.
        EXPECT_NEAR(system.fieldOfViewFor(c.screenWidth, c.screenHeight),
                    2 * std::atan(c.region.height / 2 / c.fy) * 180 / CV_PI, 1e-3);
    }
    // A view centre off the middle slides the region as far as the picture reaches, never
    // shrinking it; nonsense centres are the middle.
    struct Shifted {
        Vec2 centre;
        int screenWidth, screenHeight;
        Vec2 shift;
        cv::Rect2d region;
    } shifted[] = {
        {{0.6f, 0.5f}, 480, 480, {0.2f, 0}, {32, 0, 480, 480}},
        {{1.0f, 0.5f}, 480, 480, {1.0f / 3, 0}, {0, 0, 480, 480}},
        {{0.0f, 0.5f}, 480, 480, {-1.0f / 3, 0}, {160, 0, 480, 480}},
        {{0.5f, 1.0f}, 1280, 720, {0, 1.0f / 3}, {0, 120, 640, 360}},
        {{0.5f, 0.0f}, 640, 480, {0, 0}, {0, 0, 640, 480}},
        {{NAN, INFINITY}, 640, 480, {0, 0}, {0, 0, 640, 480}},
    };
    k = CameraIntrinsics::forResolution(640, 480);
    k.cx = 319.5, k.cy = 239.5;
    feed.setIntrinsics(k);
    system.tracker()->setIntrinsics(k);
    for (const Shifted& c : shifted) {
        Vec2 shift{9, 9};
        cv::Rect2d r = system.visibleRegionFor(c.screenWidth, c.screenHeight, c.centre, shift);
        EXPECT_NEAR(shift.x, c.shift.x, 1e-6) << c.centre.x << " " << c.centre.y;
        EXPECT_NEAR(shift.y, c.shift.y, 1e-6) << c.centre.x << " " << c.centre.y;
        EXPECT_NEAR(r.x, c.region.x, 1e-4) << c.centre.x << " " << c.centre.y;
        EXPECT_NEAR(r.y, c.region.y, 1e-4) << c.centre.x << " " << c.centre.y;
        EXPECT_NEAR(r.width, c.region.width, 1e-4) << c.centre.x << " " << c.centre.y;
        EXPECT_NEAR(r.height, c.region.height, 1e-4) << c.centre.x << " " << c.centre.y;
    }
}

TEST_F(ImageTrackingSystemTest, ACameraThatStopsLosesTheTargetsUntilItComesBack) {
    StoppingSource& feed = install();
    stepFrames(10, 1.0f / 30);
    EXPECT_EQ(target->status(), TrackingStatus::Tracked);
    feed.framesLeft = 0;
    step(1.0f / 30);
    EXPECT_EQ(target->status(), TrackingStatus::NoPose);
    EXPECT_EQ(recorder->events.back(), "lost");
    EXPECT_EQ(logTexts(LogLevel::Warning),
              std::vector<std::string>{
                  "AR camera /dev/video7: no picture; the targets are lost until it comes back"});
    // It is tried again every two seconds.
    feed.canReopen = true;
    advance(2.5, 1.0f / 30);
    EXPECT_TRUE(Log::instance().contains("AR camera /dev/video7: pictures again"));
    EXPECT_EQ(target->status(), TrackingStatus::Tracked);
}

TEST_F(ImageTrackingSystemTest, BadInputIsLoggedAndTheTargetsStayLost) {
    auto dir = std::filesystem::temp_directory_path() / "refit_ar_bad_input";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "broken.yml") << "camera_matrix: [";
    struct Case {
        ArCameraOptions::Source source;
        std::string location, calibration, targetName, logged;
        TrackingStatus status;
    } cases[] = {
        {ArCameraOptions::Source::Device, "/dev/video-none", "", "specimen-card",
         "AR camera /dev/video-none: no such device; the targets stay lost",
         TrackingStatus::NoPose},
        {ArCameraOptions::Source::File, (dir / "visit.mp4").string(), "", "specimen-card",
         "AR camera " + (dir / "visit.mp4").string() + ": no such file; the targets stay lost",
         TrackingStatus::NoPose},
        {ArCameraOptions::Source::Synthetic, "", "", "no-such-card",
         "AR target \"no-such-card\": targets/no-such-card.json: cannot "
         "open the file; it stays lost",
         TrackingStatus::NoPose},
        {ArCameraOptions::Source::Synthetic, "", (dir / "broken.yml").string(), "specimen-card",
         "AR camera calibration " + (dir / "broken.yml").string() +
             ": not a readable OpenCV YAML file; the default for the resolution is used",
         TrackingStatus::Tracked},
    };
    for (const Case& c : cases) {
        world = std::make_unique<World>(assetsDir());
        Graphics::of(*world).setScreenSize(640, 480);
        Scene& s = world->createScene("Bad input");
        s.createObject("Main Camera").addComponent<Camera>().isMain = true;
        SceneObject& card = s.createObject("Image Target");
        TrackedTarget& t = card.addComponent<TrackedTarget>();
        t.targetName = c.targetName;
        Recorder& r = card.addComponent<Recorder>();
        ArCameraOptions options = stillSyntheticView();
        options.source = c.source;
        options.location = c.location;
        options.calibration = c.calibration;
        ImageTrackingSystem::install(*world, options);
        clearLog();
        for (int n = 0; n < 10; ++n)
            world->step(1.0f / 30);
        EXPECT_EQ(logTexts(LogLevel::Error), std::vector<std::string>{c.logged}) << c.logged;
        EXPECT_EQ(t.status(), c.status) << c.logged;
        EXPECT_EQ(r.events.front(), "lost") << c.logged;
    }
}

TEST_F(ImageTrackingSystemTest, TheSyntheticVisitLooksDownOnAFloorCardFromCloser) {
    struct Case {
        const char* targetName;
        SyntheticPath::Kind kind;
    } cases[] = {{"specimen-card", SyntheticPath::Kind::Visit},
                 {"floor-card", SyntheticPath::Kind::FloorVisit}};
    for (const Case& c : cases) {
        world = std::make_unique<World>(assetsDir());
        Scene& s = world->createScene("Framing");
        s.createObject("Main Camera").addComponent<Camera>().isMain = true;
        s.createObject("Target").addComponent<TrackedTarget>().targetName = c.targetName;
        ArCameraOptions options;
        options.source = ArCameraOptions::Source::Synthetic;
        options.syntheticWidth = 640;
        options.syntheticHeight = 480;
        options.tracker.detectInBackground = false;
        ImageTrackingSystem& system = ImageTrackingSystem::install(*world, options);
        world->step(1.0f / 30);
        ASSERT_NE(system.syntheticSource(), nullptr) << c.targetName;
        EXPECT_EQ(system.syntheticSource()->path().kind(), c.kind) << c.targetName;
    }
}

TEST_F(ImageTrackingSystemTest, ACardNoSceneTracksIsDroppedAndLoadedAgainWhenNamedAgain) {
    // The exhibit's card, then the floor's in its place, then no target at all (the title
    // screen), then the exhibit's card again: the tracker and the synthetic view hold only the
    // cards of live targets, and a card named again is loaded again and found as before.
    ImageTrackingSystem& system = ImageTrackingSystem::install(*world, stillSyntheticView());
    auto held = [&] {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < system.tracker()->targetCount(); ++i)
            names.push_back(system.tracker()->target(static_cast<int>(i)).name);
        std::vector<std::string> drawn;
        if (system.syntheticSource())
            for (const SyntheticCard& card : system.syntheticSource()->cards())
                drawn.push_back(card.name);
        EXPECT_EQ(names, drawn);
        return names;
    };
    auto replace = [&](TrackedTarget*& t, const std::string& name) {
        if (t)
            world->destroy(t->sceneObject());
        t = nullptr;
        if (!name.empty()) {
            t = &createObject(name).addComponent<TrackedTarget>();
            t->targetName = name;
        }
    };
    stepFrames(10, 1.0f / 30);
    EXPECT_EQ(target->status(), TrackingStatus::Tracked);
    EXPECT_EQ(held(), std::vector<std::string>{"specimen-card"});
    TrackedTarget* current = target;
    replace(current, "floor-card");
    stepFrames(10, 1.0f / 30);
    EXPECT_EQ(current->status(), TrackingStatus::Tracked);
    EXPECT_EQ(held(), std::vector<std::string>{"floor-card"});
    replace(current, "");
    stepFrames(2, 1.0f / 30);
    EXPECT_EQ(held(), std::vector<std::string>{});
    EXPECT_EQ(system.syntheticSource(), nullptr);
    replace(current, "specimen-card");
    stepFrames(10, 1.0f / 30);
    EXPECT_EQ(current->status(), TrackingStatus::Tracked);
    EXPECT_EQ(held(), std::vector<std::string>{"specimen-card"});
    int loads = 0;
    for (const std::string& text : logTexts(LogLevel::Info))
        loads += text.rfind("AR target \"specimen-card\": ready", 0) == 0;
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}
