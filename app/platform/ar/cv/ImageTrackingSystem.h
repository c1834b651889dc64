#pragma once
// The AR camera of a world: reads the camera source at the start of every frame, runs the image
// tracker, and there, on the main thread, gives each TrackedTarget its status and pose, moves
// the main camera so that the first target in view stays where the scene put it (the other
// targets are placed where the camera sees them), sets the camera's field of view from the
// intrinsics and keeps the camera picture as a texture for the background.
//
// Bad input never stops the exhibit: a missing device or file, a camera that stops, a target
// that does not load and a calibration that does not read are each logged once; the targets
// concerned stay lost (or are lost), and the rest goes on.

#include "platform/ar/cv/CameraSource.h"
#include "platform/ar/cv/ImageTracker.h"
#include "platform/ar/cv/SyntheticCameraSource.h"
#include "platform/scene/World.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace refit {
class Texture;
class TrackedTarget;
} // namespace refit

namespace refit::ar {

struct ArCameraOptions {
    enum class Source { Auto, Device, File, Synthetic };
    // Auto: the first camera device when there is one, else the synthetic view.
    Source source = Source::Auto;
    std::string location;    // the device or the file
    std::string calibration; // OpenCV calibration YAML; empty: the default for the resolution
    std::string syntheticPath = "visit";
    std::uint32_t seed = 1;
    // The virtual camera keeps about this far from the point it looks at, that high above the
    // first card: the exhibit's specimen is a metre across.
    float syntheticDistance = 2.0f;
    float syntheticLookHeight = 0.3f;
    SyntheticEffects effects{2.0, 1.0 / 120};
    int width = 640, height = 480;                    // asked of a device
    int syntheticWidth = 1280, syntheticHeight = 720; // the synthetic view
    TrackerSettings tracker;
};

class ImageTrackingSystem : public WorldSystem {
public:
    explicit ImageTrackingSystem(World& world);
    ~ImageTrackingSystem() override;
    static ImageTrackingSystem* find(World& world) {
        return world.findSystem<ImageTrackingSystem>();
    }
    // Makes the world's AR camera with these options (replacing an earlier one).
    static ImageTrackingSystem& install(World& world, const ArCameraOptions& options);
    // With a source of one's own (tests, tools).
    static ImageTrackingSystem& install(World& world, std::unique_ptr<CameraSource> source,
                                        const TrackerSettings& settings = {});

    void input() override;
    // Cuts the last picture again when the main camera's view changed shape or centre since the
    // input phase (layout moves it in the frame phase), so that the picture drawn and the scene
    // over it are cut for the same view.
    void animate() override;
    void shutdown() override;

    CameraSource* source() const { return source_.get(); }
    SyntheticCameraSource* syntheticSource() const;
    ImageTracker* tracker() const { return tracker_.get(); }
    // The main camera's background: the part of the last camera picture that covers its view,
    // centred on the principal point and without lens distortion, RGBA, rows from the top;
    // nullptr before the first picture.
    std::shared_ptr<Texture> cameraTexture() const { return texture_; }
    bool hasPicture() const { return hasPicture_; }
    // The part of the camera picture (pixels) that covers a view of this size (the main
    // camera's viewport: the screen, or the part of it the camera's rect gives), and the 3D
    // camera's vertical field of view that draws the scene registered over it.
    cv::Rect2d visibleRegionFor(int viewWidth, int viewHeight) const;
    // The same with the principal point drawn at viewCentre (0..1 from the view's bottom
    // left) as far as the picture reaches without showing less of it; lensShift gets the
    // shift that reaches, for the 3D camera, so that picture and scene move together.
    cv::Rect2d visibleRegionFor(int viewWidth, int viewHeight, Vec2 viewCentre,
                                Vec2& lensShift) const;
    float fieldOfViewFor(int viewWidth, int viewHeight) const;
    // Width over height of the largest part of the picture centred on the principal point, in
    // the 3D view's square units: a view of this shape shows all of it. 0 without a tracker.
    float pictureAspect() const;
    // Whether the scenes have anything tracked (targets): only then is the camera moved and its
    // picture shown.
    bool active() const { return active_; }

private:
    void openSource();
    void dropUnnamedTargets();
    void syncTargets(const std::vector<TrackedTarget*>& targets);
    void applyReports(const std::vector<TrackedTarget*>& targets);
    void placeContent(const std::vector<TrackedTarget*>& targets);
    void updateTexture(const CameraFrame& frame, int viewWidth, int viewHeight);
    void rebuildSynthetic(const std::vector<TrackedTarget*>& targets);

    World& world_;
    Vec2 pictureCentre_{0.5f, 0.5f};           // the view centre the last picture was cut for
    int pictureWidth_ = 0, pictureHeight_ = 0; // the view size the last picture was cut for
    ArCameraOptions options_;
    bool ownSource_ = false;
    std::unique_ptr<CameraSource> source_;
    std::unique_ptr<ImageTracker> tracker_;
    std::map<std::string, int> targetIndex_;
    std::set<std::string> failedTargets_;
    std::string syntheticCards_; // names of the cards drawn, to see when they change
    std::shared_ptr<Texture> texture_;
    CameraFrame frame_;
    cv::Mat undistortX_, undistortY_; // maps for a lens with distortion
    cv::Mat undistorted_;
    bool hasPicture_ = false;
    bool active_ = false;
    bool sourceFailed_ = false;
    double nextReopen_ = 0;
    bool opened_ = false;
    bool syntheticFeed_ = false; // the synthetic view is made here, from the scene's targets
};

} // namespace refit::ar
