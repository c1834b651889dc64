#pragma once
// The synthetic feed: the printed cards seen from a virtual camera that follows a path, drawn
// with known poses and intrinsics over a textured floor, with sensor noise, motion blur, exposure
// changes and a hand that covers part of the first card. The tracker cannot tell it from a
// device; tests and benchmarks compare what it tracked with the poses the frames were drawn from.
//
// The view is drawn by the process's render device when there is one (textured quads, read
// back), else warped on the CPU with OpenCV (tests without graphics, tools without a screen);
// the log says once which one draws. The effects are the same for both.

#include "platform/ar/cv/CameraSource.h"
#include "platform/ar/cv/SyntheticPath.h"
#include "platform/ar/cv/TargetPose.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace refit::ar {

struct SyntheticCard {
    std::string name;
    cv::Mat picture; // BGR
    double physicalWidth = 0.4;
    // Placement in the path's frame (the first card at the origin); the card lies in its x-z
    // plane, face toward +y.
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
};

struct PlanarTarget;
// The card of a target at a placement.
SyntheticCard syntheticCardOf(const PlanarTarget& target, const Vec3& position = Vec3(0),
                              const Quat& rotation = Quat(1, 0, 0, 0));

struct SyntheticEffects {
    double noiseSigma = 2.0;     // grey levels
    double shutterSeconds = 0.0; // motion blur over this exposure time; 0: none
    bool occlusion = true;       // the path's hand
    bool exposure = true;        // the path's exposure changes
    // A hand over the first card between these times (seconds), whatever the path says.
    double coverFrom = -1, coverTo = -1;
    float coverAmount = 1;
    std::uint32_t seed = 1;
};

// Who draws the view: the render device when one is installed (Auto), or always the CPU warp.
enum class SyntheticDrawing { Auto, Warp };
// What drew a picture.
enum class SyntheticDrawer { None, Renderer, Warp };

class SyntheticRenderer;

class SyntheticCameraSource : public CameraSource {
public:
    SyntheticCameraSource(std::vector<SyntheticCard> cards, SyntheticPath path,
                          CameraIntrinsics intrinsics = CameraIntrinsics::forResolution(640, 480),
                          SyntheticEffects effects = {});
    ~SyntheticCameraSource() override;

    std::string description() const override { return "synthetic view"; }
    bool isOpen() const override { return true; }
    bool read(double time, CameraFrame& frame) override;
    const CameraIntrinsics& intrinsics() const override { return intrinsics_; }
    void setIntrinsics(const CameraIntrinsics& intrinsics) override { intrinsics_ = intrinsics; }
    bool isSynthetic() const override { return true; }

    // Draws the view from a camera placement (path frame) without effects of the path, with the
    // render device when the drawing allows it and one is there, else by the CPU warp.
    void draw(const Vec3& cameraPosition, const Quat& cameraRotation, cv::Mat& out);
    // The CPU warp alone.
    void warp(const Vec3& cameraPosition, const Quat& cameraRotation, cv::Mat& out) const;
    void setDrawing(SyntheticDrawing drawing) { drawing_ = drawing; }
    // Takes over the render device's resources of a source this one replaces (its image, read-
    // back buffer and, when both have the same floor, the floor's texture): only the cards are
    // uploaded anew, and the floor's picture is not made again.
    void takeRendererFrom(SyntheticCameraSource& previous);
    // What drew the last picture.
    SyntheticDrawer lastDrawer() const { return lastDrawer_; }

    // The true pose of a card in the last frame read; empty when it was behind the camera.
    std::optional<TargetPose> truePose(const std::string& card) const;
    // The true pixel corners of a card in the last frame read (top left, top right, bottom
    // right, bottom left of its picture).
    std::vector<cv::Point2f> trueCorners(const std::string& card) const;
    const SyntheticMoment& lastMoment() const { return moment_; }
    SyntheticPath& path() { return path_; }
    SyntheticEffects& effects() { return effects_; }
    const std::vector<SyntheticCard>& cards() const { return cards_; }
    // Placement of a card in the camera's engine frame for a given camera placement.
    static TargetPose poseInCamera(const SyntheticCard& card, const Vec3& cameraPosition,
                                   const Quat& cameraRotation);

private:
    void drawFloor(const Vec3& cameraPosition, const Quat& cameraRotation, cv::Mat& out) const;
    bool render(const Vec3& cameraPosition, const Quat& cameraRotation, cv::Mat& out);
    // Whether a card at this pose shows its face wholly in front of the camera.
    static bool facesCamera(const SyntheticCard& card, const TargetPose& pose);
    cv::Matx33d cardHomography(const SyntheticCard& card, const TargetPose& pose, int pictureWidth,
                               int pictureHeight) const;
    std::vector<SyntheticCard> cards_;
    SyntheticPath path_;
    CameraIntrinsics intrinsics_;
    SyntheticEffects effects_;
    // The floor's picture, made when first needed; once the render device holds its copy the
    // CPU picture goes (3 MB), and is made again should the warp ever need it.
    const cv::Mat& floorPicture() const;
    mutable cv::Mat floor_;
    std::uint32_t floorSeed_;
    double floorSize_ = 3.0; // metres
    cv::RNG noise_;
    // The noise pass's 16-bit bands of rows, kept between frames.
    cv::Mat noiseBand_, wideBand_;
    std::int64_t index_ = 0;
    SyntheticMoment moment_;
    std::map<std::string, TargetPose> truth_;
    SyntheticDrawing drawing_ = SyntheticDrawing::Auto;
    SyntheticDrawer lastDrawer_ = SyntheticDrawer::None;
    std::unique_ptr<SyntheticRenderer> renderer_;
    bool rendererHasCards_ = false; // a renderer taken over still shows the old source's cards
    bool rendererFailed_ = false;
};

} // namespace refit::ar
