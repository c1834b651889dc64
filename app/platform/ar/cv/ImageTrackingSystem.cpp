/*
 * Turns camera pictures into poses for the scene's targets and lines the main camera up with the
 * picture drawn behind the scene. input() runs the chain each frame: open the source once, match
 * the tracker's targets to the scene, read and track a picture, cut it into a texture, then hand
 * out poses and place objects. visibleRegionFor() is the shared geometry: the cut, the field of
 * view and the lens shift come from it and fit together only for the same view size. targetIndex_
 * ties a target's name to its index in the tracker, so the two have to change together.
 */
#include "platform/ar/cv/ImageTrackingSystem.h"

#include "platform/ar/ArSession.h"
#include "platform/ar/GroundPlane.h"
#include "platform/ar/TrackedTarget.h"
#include "platform/ar/cv/CaptureCameraSource.h"
#include "platform/ar/cv/SyntheticCameraSource.h"
#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/Texture.h"
#include "platform/scene/SceneObject.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace refit::ar {

namespace {
// The pixels of the screen the main camera draws into: the picture is cut for that shape.
PixelRect mainViewport(World& world) {
    const Graphics& g = Graphics::of(world);
    const Camera* camera = Camera::main(world);
    // Without a main camera the whole screen counts, at least one pixel each way, because
    // visibleRegionFor() gives an empty region for a size of zero.
    return camera ? camera->viewportFor(g.screenWidth(), g.screenHeight())
                  : PixelRect{0, 0, std::max(1, g.screenWidth()), std::max(1, g.screenHeight())};
}
} // namespace

ImageTrackingSystem::ImageTrackingSystem(World& world) : world_(world) {}

ImageTrackingSystem::~ImageTrackingSystem() = default;

// Only records the options and drops the earlier source and tracker; the device or file is opened
// by the next input(), which finds opened_ false.
ImageTrackingSystem& ImageTrackingSystem::install(World& world, const ArCameraOptions& options) {
    ImageTrackingSystem& s = world.system<ImageTrackingSystem>();
    s.options_ = options;
    s.ownSource_ = false;
    s.syntheticFeed_ = false;
    s.source_.reset();
    s.tracker_.reset();
    s.opened_ = false;
    return s;
}

// Takes over the source, and ownSource_ makes openSource() keep it instead of making one from the
// options. syntheticFeed_ stays false even when the source is synthetic, so its cards are the
// caller's and are not rebuilt from the scene.
ImageTrackingSystem& ImageTrackingSystem::install(World& world,
                                                  std::unique_ptr<CameraSource> source,
                                                  const TrackerSettings& settings) {
    ImageTrackingSystem& s = world.system<ImageTrackingSystem>();
    s.options_ = {};
    s.options_.tracker = settings;
    s.ownSource_ = true;
    s.syntheticFeed_ = false;
    s.source_ = std::move(source);
    s.tracker_.reset();
    s.opened_ = false;
    return s;
}

SyntheticCameraSource* ImageTrackingSystem::syntheticSource() const {
    // The static cast relies on isSynthetic(): only a SyntheticCameraSource may answer true.
    return source_ && source_->isSynthetic() ? static_cast<SyntheticCameraSource*>(source_.get())
                                             : nullptr;
}

void ImageTrackingSystem::shutdown() {
    tracker_.reset();
    texture_.reset();
}

void ImageTrackingSystem::openSource() {
    // Set before anything can fail, so that opening is tried once per install(); a capture that
    // does not open is retried by the reopen step in input().
    opened_ = true;
    using Source = ArCameraOptions::Source;
    if (!ownSource_) {
        Source kind = options_.source;
        std::string location = options_.location;
        // Only Auto falls back to the synthetic view, when findDevice() gives an empty path. A
        // device or file asked for outright stays the choice even if it does not open.
        if (kind == Source::Auto) {
            location = CaptureCameraSource::findDevice();
            kind = location.empty() ? Source::Synthetic : Source::Device;
            if (kind == Source::Synthetic)
                logInfo("AR camera: no camera device found, the synthetic view stands in");
        }
        // No source is made here for the synthetic view: its cards need the loaded target
        // pictures, so rebuildSynthetic() makes it once the targets are in the tracker.
        syntheticFeed_ = kind == Source::Synthetic;
        if (!syntheticFeed_) {
            auto capture = std::make_unique<CaptureCameraSource>(
                kind == Source::Device ? CaptureCameraSource::Kind::Device
                                       : CaptureCameraSource::Kind::File,
                location, options_.width, options_.height);
            // A capture that did not open is still kept as source_, since input() needs the object
            // to call reopen() on.
            if (!capture->isOpen()) {
                logError("AR camera {}: {}; the targets stay lost", location, capture->lastError());
                sourceFailed_ = true;
                nextReopen_ = world_.time().realTime + 2;
            } else {
                logInfo("AR camera {}: {}x{}", location, capture->intrinsics().width,
                        capture->intrinsics().height);
            }
            source_ = std::move(capture);
        }
        ArSession::of(world_).setEmulation(kind == Source::Synthetic);
    } else {
        ArSession::of(world_).setEmulation(source_ && source_->isSynthetic());
    }
    // The intrinsics come from up to three places, the later one winning: the default for the
    // resolution, the calibration file, and what an open source reports after it was given the
    // calibration.
    CameraIntrinsics intrinsics =
        syntheticFeed_
            ? CameraIntrinsics::forResolution(options_.syntheticWidth, options_.syntheticHeight)
            : CameraIntrinsics::forResolution(options_.width, options_.height);
    if (!options_.calibration.empty()) {
        try {
            intrinsics = CameraIntrinsics::load(options_.calibration);
            logInfo("AR camera calibration {}: fx {:.1f}, fy {:.1f} at {}x{}", options_.calibration,
                    intrinsics.fx, intrinsics.fy, intrinsics.width, intrinsics.height);
            if (source_)
                source_->setIntrinsics(intrinsics);
        } catch (const std::exception& e) {
            logError("AR camera calibration {}; the default for the resolution is "
                     "used",
                     e.what());
            options_.calibration.clear();
        }
    }
    // For the synthetic view source_ is still null here, so the tracker keeps the calibration or
    // the default, and rebuildSynthetic() later takes its intrinsics from the tracker.
    if (source_ && source_->isOpen())
        intrinsics = source_->intrinsics();
    tracker_ = std::make_unique<ImageTracker>(intrinsics, options_.tracker);
    // The indices belonged to the tracker just replaced; with the map empty, syncTargets() loads
    // the targets into the new one.
    targetIndex_.clear();
}

// Makes a new synthetic source when the names of the cards or their order change, and otherwise
// keeps the running one. Poses are not compared: placeContent() moves targets itself, and a move
// alone leaves the cards where they are.
void ImageTrackingSystem::rebuildSynthetic(const std::vector<TrackedTarget*>& targets) {
    // The cards lie where the scene puts the targets, in the frame of the first one.
    std::string names;
    std::vector<SyntheticCard> cards;
    const SceneObject* first = nullptr;
    for (TrackedTarget* t : targets) {
        auto it = targetIndex_.find(t->targetName);
        // Leaves out targets that did not load and further objects with a name already taken, so
        // there is one card per name. The bars on both sides keep "card" from being found inside
        // "card2".
        if (it == targetIndex_.end() || names.find("|" + t->targetName + "|") != std::string::npos)
            continue;
        names += "|" + t->targetName + "|";
        const SceneObject& o = t->sceneObject();
        if (!first)
            first = &o;
        // Undoing the first target's position and rotation puts its card at the origin, unrotated.
        // With unrotated targets at (1, 0, 0) and (3, 0, 0), the second card lies at (2, 0, 0).
        Quat inverse = glm::inverse(first->rotation());
        cards.push_back(syntheticCardOf(tracker_->target(it->second),
                                        inverse * (o.position() - first->position()),
                                        inverse * o.rotation()));
    }
    if (names == syntheticCards_ && source_)
        return;
    syntheticCards_ = names;
    CameraIntrinsics intrinsics = tracker_->intrinsics();
    SyntheticPath path;
    // If the path name is refused with an exception, path keeps its default-constructed value and
    // the source is made all the same.
    try {
        SyntheticPath::Kind kind = SyntheticPath::kindFromName(options_.syntheticPath);
        if (kind == SyntheticPath::Kind::Visit && !cards.empty() &&
            cards.front().name == GroundPlane::FloorTargetName)
            // A floor card is looked down on from closer, with a poor stretch of its own.
            path = SyntheticPath(SyntheticPath::Kind::FloorVisit, options_.seed,
                                 SyntheticPath::FloorDistance, SyntheticPath::FloorLookHeight);
        else
            path = SyntheticPath(kind, options_.seed, options_.syntheticDistance,
                                 options_.syntheticLookHeight);
    } catch (const std::exception& e) {
        logError("AR camera: {}; the visit path is used", e.what());
    }
    // The cards are moved away here, so whatever is read from them, such as the front card's name
    // above, has to be read before.
    source_ = std::make_unique<SyntheticCameraSource>(std::move(cards), path, intrinsics,
                                                      options_.effects);
}

// input() calls this before it returns early for a scene without active targets, so cards are
// given up then too.
void ImageTrackingSystem::dropUnnamedTargets() {
    if (targetIndex_.empty())
        return;
    // Inactive objects count: a target switched off for a while keeps its card.
    std::set<std::string> named;
    for (TrackedTarget* t : world_.findComponents<TrackedTarget>(true))
        named.insert(t->targetName);
    for (auto it = targetIndex_.begin(); it != targetIndex_.end();) {
        if (named.count(it->first)) {
            ++it;
            continue;
        }
        // A card no scene tracks any more is not searched for, nor kept; named again, it is
        // loaded again.
        int removed = it->second;
        tracker_->removeTarget(removed);
        it = targetIndex_.erase(it);
        // The tracker's list closes the gap, so higher indices move down by one: with a at 0, b at
        // 1 and c at 2, removing b leaves c at 1. Without this, applyReports() would read another
        // target's report.
        for (auto& [name, index] : targetIndex_)
            if (index > removed)
                --index;
    }
}

// Tries each name once. Names in the tracker are skipped, and so are failed ones, so a broken
// target costs one load and one log line instead of one per frame. Objects with the same name
// share one index.
void ImageTrackingSystem::syncTargets(const std::vector<TrackedTarget*>& targets) {
    for (TrackedTarget* t : targets) {
        const std::string& name = t->targetName;
        if (name.empty() || targetIndex_.count(name) || failedTargets_.count(name))
            continue;
        try {
            PlanarTarget target = loadTarget(world_.assets(), name);
            // Only the synthetic view draws the card in colour; the tracker reads grey.
            if (!syntheticFeed_)
                target.color = cv::Mat();
            // The right side of the assignment is evaluated first, so an exception from
            // addTarget() leaves no entry in targetIndex_ that points at nothing.
            targetIndex_[name] = tracker_->addTarget(std::move(target));
            logInfo("AR target \"{}\": ready, {} features", name,
                    tracker_->target(targetIndex_[name]).features.keypoints.size());
        } catch (const std::exception& e) {
            failedTargets_.insert(name);
            logError("AR target \"{}\": {}; it stays lost", name, e.what());
        }
    }
}

void ImageTrackingSystem::input() {
    if (!opened_)
        openSource();
    // The target list is settled before a picture is read: process() works with the targets the
    // tracker holds at that moment, and applyReports() looks its reports up by the same indices.
    dropUnnamedTargets();
    std::vector<TrackedTarget*> targets = world_.findComponents<TrackedTarget>();
    active_ = !targets.empty();
    if (!active_) {
        if (syntheticFeed_ && source_) {
            // Nothing tracked: the synthetic view of cards no scene has goes with its pictures
            // and images; the next scene with targets draws its own.
            source_.reset();
            syntheticCards_.clear();
            frame_ = CameraFrame();
            texture_.reset();
            hasPicture_ = false;
        }
        return;
    }
    syncTargets(targets);
    if (syntheticFeed_)
        rebuildSynthetic(targets);
    double now = world_.time().realTime;
    bool read = false;
    if (source_ && !sourceFailed_)
        read = source_->read(now, frame_);
    // A single false from read() counts as a stopped camera. The source is then not read again
    // until a reopen() succeeds.
    if (!read && source_ && !sourceFailed_) {
        sourceFailed_ = true;
        nextReopen_ = now + 2;
        logWarning("AR camera {}: no picture; the targets are lost until it comes "
                   "back",
                   source_->description());
        // Tracking is skipped while no picture comes, so the poses have to be cleared here, or
        // applyReports() would go on handing out the last ones.
        tracker_->loseAll();
    } else if (sourceFailed_ && source_ && now >= nextReopen_) {
        // The next try is set before this one runs, so a failed one waits two seconds again: a
        // camera that stops at 10 s is tried from 12 s, then from 14 s. After a success, reading
        // starts with the next frame.
        nextReopen_ = now + 2;
        if (source_->reopen()) {
            sourceFailed_ = false;
            tracker_->setIntrinsics(source_->intrinsics());
            logInfo("AR camera {}: pictures again", source_->description());
        }
    }
    if (read) {
        // Focal lengths and principal point are in pixels of one picture size, so a picture of
        // another size needs the source's current intrinsics before it is tracked.
        if (frame_.color.cols != tracker_->intrinsics().width ||
            frame_.color.rows != tracker_->intrinsics().height)
            tracker_->setIntrinsics(source_->intrinsics());
        tracker_->process(frame_);
        const PixelRect view = mainViewport(world_);
        updateTexture(frame_, view.width, view.height);
    }
    // Runs without a new picture too, so that a lost status reaches the targets and the camera
    // still follows a changed view.
    applyReports(targets);
    placeContent(targets);
}

// Works on frame_ as input() left it, so the picture is cut again without being read or tracked a
// second time.
void ImageTrackingSystem::animate() {
    if (!active_ || !hasPicture_ || !tracker_ || frame_.color.empty())
        return;
    Camera* camera = Camera::main(world_);
    if (!camera)
        return;
    const PixelRect view = mainViewport(world_);
    if (view.width == pictureWidth_ && view.height == pictureHeight_ &&
        camera->viewCentre == pictureCentre_)
        return;
    updateTexture(frame_, view.width, view.height);
    // Taken from the recorded picture size and not from view: if updateTexture() found nothing to
    // cut, both still describe the texture on screen.
    camera->fieldOfView = fieldOfViewFor(pictureWidth_, pictureHeight_);
    visibleRegionFor(pictureWidth_, pictureHeight_, pictureCentre_, camera->lensShift);
}

void ImageTrackingSystem::applyReports(const std::vector<TrackedTarget*>& targets) {
    for (TrackedTarget* t : targets) {
        auto it = targetIndex_.find(t->targetName);
        if (it == targetIndex_.end())
            continue;
        // Reports stand in the order of the tracker's targets, so the index from targetIndex_
        // picks the right one. Objects that share a name get the same pose.
        const TargetReport& r = tracker_->reports()[static_cast<std::size_t>(it->second)];
        if (r.hasPose) {
            Vec3 p;
            Quat q;
            r.pose.toEngine(p, q);
            t->setPoseInCamera(p, q);
        } else {
            t->clearPose();
        }
    }
    // Statuses after every pose, so that a handler sees the poses of this frame.
    for (TrackedTarget* t : targets) {
        auto it = targetIndex_.find(t->targetName);
        if (it != targetIndex_.end())
            t->setStatus(tracker_->reports()[static_cast<std::size_t>(it->second)].status);
    }
}

// Needs the poses and statuses applyReports() has just set. The view settings are updated even
// when no target is found; camera and targets then stay where they are.
void ImageTrackingSystem::placeContent(const std::vector<TrackedTarget*>& targets) {
    Camera* camera = Camera::main(world_);
    if (!camera)
        return;
    // The view size and shift the picture on screen was cut for, so that picture and scene stay
    // together.
    const PixelRect view = mainViewport(world_);
    const int width = hasPicture_ ? pictureWidth_ : view.width;
    const int height = hasPicture_ ? pictureHeight_ : view.height;
    camera->fieldOfView = fieldOfViewFor(width, height);
    visibleRegionFor(width, height, hasPicture_ ? pictureCentre_ : camera->viewCentre,
                     camera->lensShift);
    camera->pictureAspect = pictureAspect();
    if (hasPicture_)
        camera->backgroundTexture = texture_;
    SceneObject& eye = camera->sceneObject();
    TrackedTarget* centre = nullptr;
    // The first found target in the order of the list is the anchor, not the nearest one, so the
    // choice changes only when an earlier target is found or this one is lost.
    for (TrackedTarget* t : targets)
        if (t->hasPose() && isFoundStatus(t->status())) {
            centre = t;
            break;
        }
    if (!centre)
        return;
    // The first target in view stays put; the camera stands where that target says.
    const SceneObject& anchor = centre->sceneObject();
    // The anchor's scene pose is the camera's pose followed by the target's pose in the camera,
    // solved here for the camera. With an unrotated anchor at the origin, seen unrotated at (0, 0,
    // -2), the camera stands at (0, 0, 2).
    Quat cameraRotation =
        glm::normalize(anchor.rotation() * glm::inverse(centre->rotationInCamera()));
    Vec3 cameraPosition = anchor.position() - cameraRotation * centre->positionInCamera();
    eye.setPosition(cameraPosition);
    eye.setRotation(cameraRotation);
    // Further objects with the anchor's name are left alone: they carry the same pose in the
    // camera and would be laid on top of it.
    for (TrackedTarget* t : targets)
        if (t != centre && t->hasPose() && isFoundStatus(t->status()) &&
            t->targetName != centre->targetName) {
            t->sceneObject().setPosition(cameraPosition + cameraRotation * t->positionInCamera());
            t->sceneObject().setRotation(glm::normalize(cameraRotation * t->rotationInCamera()));
        }
}

// With the view centre in the middle the shift comes out as zero, so it is dropped.
// fieldOfViewFor() uses this form, since a shift does not change the region's size.
cv::Rect2d ImageTrackingSystem::visibleRegionFor(int viewWidth, int viewHeight) const {
    Vec2 shift;
    return visibleRegionFor(viewWidth, viewHeight, {0.5f, 0.5f}, shift);
}

float ImageTrackingSystem::pictureAspect() const {
    if (!tracker_)
        return 0;
    const CameraIntrinsics& k = tracker_->intrinsics();
    // Pixel centres lie on whole numbers, so the picture reaches from -0.5 to height - 0.5. A
    // centred region can only go as far as the nearer edge: 640x480 with the principal point at
    // (319.5, 239.5) gives 240 and 320.
    double halfHeight = std::min(k.cy + 0.5, k.height - 0.5 - k.cy);
    double halfWidth = std::min(k.cx + 0.5, k.width - 0.5 - k.cx);
    // Written as negated comparisons so that a NaN in the intrinsics also ends here.
    if (!(halfHeight > 0) || !(halfWidth > 0) || !(k.fx > 0) || !(k.fy > 0))
        return 0;
    return static_cast<float>(halfWidth / k.fx / (halfHeight / k.fy));
}

cv::Rect2d ImageTrackingSystem::visibleRegionFor(int viewWidth, int viewHeight, Vec2 viewCentre,
                                                 Vec2& lensShift) const {
    // Set before the early return, so that the caller gets no shift together with the empty
    // region.
    lensShift = {0, 0};
    if (!tracker_ || viewWidth <= 0 || viewHeight <= 0)
        return {};
    const CameraIntrinsics& k = tracker_->intrinsics();
    // The largest region of the view's shape centred on the principal point, so that the 3D
    // camera's centred frustum matches; with fx != fy its width is stretched to square pixels.
    double aspect = static_cast<double>(viewWidth) / viewHeight * k.fx / k.fy;
    double halfHeight = std::min(k.cy + 0.5, k.height - 0.5 - k.cy);
    double halfWidth = std::min(k.cx + 0.5, k.width - 0.5 - k.cx);
    // Whichever side runs out first sets the size. A 1920x1080 view on a centred 640x480 picture
    // with fx equal to fy gets min(240, 320 / 1.778) = 180, so a region of 640x360 starting at row
    // 60. The lower bound of 1 keeps the divisions below defined when the principal point lies
    // outside the picture.
    halfHeight = std::max(1.0, std::min(halfHeight, halfWidth / aspect));
    halfWidth = halfHeight * aspect;
    // Moving the principal point off the screen's centre slides that region over the picture
    // the other way, only as far as the picture goes: the region keeps its size, so the scene
    // is never enlarged to make room.
    double px = k.cx + 0.5, py = k.cy + 0.5;
    double sx = 2.0 * (std::isfinite(viewCentre.x) ? viewCentre.x : 0.5f) - 1.0;
    double sy = 2.0 * (std::isfinite(viewCentre.y) ? viewCentre.y : 0.5f) - 1.0;
    // The limits are the shifts at which the region touches the right and the left edge. Taking in
    // 0 keeps them in the order std::clamp needs. With px 320 and a half width of 120, a view
    // centre of 0.75 gives 0.5 and a region from column 140 to 380, with the principal point three
    // quarters along.
    sx = std::clamp(sx, std::min(0.0, (px + halfWidth - k.width) / halfWidth),
                    std::max(0.0, (px - halfWidth) / halfWidth));
    // Picture rows run down, the screen's up.
    sy = std::clamp(sy, std::min(0.0, (halfHeight - py) / halfHeight),
                    std::max(0.0, (k.height - py - halfHeight) / halfHeight));
    lensShift = {static_cast<float>(sx), static_cast<float>(sy)};
    return {px - (sx + 1) * halfWidth, py + (sy - 1) * halfHeight, 2 * halfWidth, 2 * halfHeight};
}

// Half the region's rows over fy is the tangent of half the angle: 480 rows with fy 240 give 90
// degrees.
float ImageTrackingSystem::fieldOfViewFor(int viewWidth, int viewHeight) const {
    if (!tracker_)
        return 60;
    double rows = visibleRegionFor(viewWidth, viewHeight).height;
    return static_cast<float>(2.0 * std::atan(0.5 * rows / tracker_->intrinsics().fy) * 180.0 /
                              CV_PI);
}

// Cuts the part for this view into the texture and records the size and centre used. When nothing
// is left to cut, texture and record stay as they were, so they still belong together.
void ImageTrackingSystem::updateTexture(const CameraFrame& frame, int viewWidth, int viewHeight) {
    const CameraIntrinsics& k = tracker_->intrinsics();
    const cv::Mat* picture = &frame.color;
    if (!k.distortion.empty()) {
        // The 3D camera is a pinhole: show the picture as a pinhole would have taken it.
        if (undistortX_.size() != frame.color.size())
            cv::initUndistortRectifyMap(cv::Mat(k.matrix()), k.distortion, cv::noArray(),
                                        cv::Mat(k.matrix()), frame.color.size(), CV_16SC2,
                                        undistortX_, undistortY_);
        cv::remap(frame.color, undistorted_, undistortX_, undistortY_, cv::INTER_LINEAR);
        picture = &undistorted_;
    }
    const Camera* camera = Camera::main(world_);
    Vec2 centre = camera ? camera->viewCentre : Vec2(0.5f, 0.5f);
    Vec2 shift;
    cv::Rect2d region = visibleRegionFor(viewWidth, viewHeight, centre, shift);
    cv::Rect crop(static_cast<int>(std::lround(region.x)), static_cast<int>(std::lround(region.y)),
                  static_cast<int>(std::lround(region.width)),
                  static_cast<int>(std::lround(region.height)));
    // Rounding can push an edge a pixel outside the picture, and OpenCV refuses a part that is not
    // wholly inside.
    crop &= cv::Rect(0, 0, picture->cols, picture->rows);
    if (crop.area() <= 0)
        return;
    if (!texture_)
        texture_ = std::make_shared<Texture>();
    if (texture_->width() != crop.width || texture_->height() != crop.height)
        texture_->resize(crop.width, crop.height);
    // This matrix only wraps the texture's own pixels, so cvtColor writes straight into them. Size
    // and type have to match beforehand, or OpenCV would allocate another buffer and the texture
    // would not get the picture.
    cv::Mat rgba(crop.height, crop.width, CV_8UC4, texture_->editPixels().data());
    cv::cvtColor((*picture)(crop), rgba, cv::COLOR_BGR2RGBA);
    hasPicture_ = true;
    pictureCentre_ = centre;
    pictureWidth_ = viewWidth;
    pictureHeight_ = viewHeight;
}

} // namespace refit::ar
