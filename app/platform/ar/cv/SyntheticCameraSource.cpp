/*
 * Produces camera frames whose card poses are known exactly. A read takes its moment from the
 * path, notes in truth_ the poses of cards in front of the camera, has draw fill the colour
 * picture, lays blur, hand, exposure and noise over it in that order, and derives the grey picture
 * last. To fill the picture, draw first tries render, which passes textured quads to a
 * SyntheticRenderer, and otherwise falls back to warp, which paints wall, floor and cards through
 * homographies. Both take poses from poseInCamera and skip cards that fail facesCamera, so they
 * show the same cards. truePose and trueCorners answer from the latest read; calling draw or warp
 * directly leaves truth_ alone.
 */
#include "platform/ar/cv/SyntheticCameraSource.h"

#include "platform/ar/cv/PlanarTarget.h"
#include "platform/ar/cv/SyntheticRenderer.h"
#include "platform/core/Log.h"
#include "platform/render/RenderDevice.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>

namespace refit::ar {

namespace {
// The picture depends on the seed alone, which is what lets a source drop its copy and make an
// identical one later.
cv::Mat makeFloor(std::uint32_t seed) {
    // A grey gallery floor: soft blotches and a few scuffs, little structure of its own so that
    // nothing on it looks like a card. It tiles without seams (every mark is drawn wrapped
    // around the edges, the blur runs over the wrapped picture): the rendered view repeats it.
    const int size = 1024;
    cv::Mat floor(size, size, CV_8UC3, cv::Scalar(105, 110, 116));
    std::mt19937 engine(seed * 7919u + 3u);
    auto uniform = [&](double a, double b) { return a + (b - a) * (engine() / 4294967296.0); };
    // Draws a mark nine times, shifted by a whole picture each way. A circle of radius 50 at x =
    // 1020 is cut off at the right edge, and its copy at x = -4 fills in the missing part on the
    // left.
    auto wrapped = [&](auto&& mark) {
        for (int dy : {-size, 0, size})
            for (int dx : {-size, 0, size})
                mark(cv::Point(dx, dy));
    };
    for (int i = 0; i < 260; ++i) {
        cv::Point c(static_cast<int>(uniform(0, size)), static_cast<int>(uniform(0, size)));
        double l = uniform(80, 140);
        int radius = static_cast<int>(uniform(8, 60));
        wrapped([&](cv::Point o) {
            cv::circle(floor, c + o, radius, {l, l * 1.03, l * 1.07}, -1, cv::LINE_AA);
        });
    }
    // The padding must exceed the blur's reach, about three sigmas or 18 pixels here. Then the
    // blur's own border handling touches only pixels that are cut away again, and opposite edges
    // still match.
    const int pad = 40;
    cv::Mat padded;
    cv::copyMakeBorder(floor, padded, pad, pad, pad, pad, cv::BORDER_WRAP);
    cv::GaussianBlur(padded, padded, {0, 0}, 6);
    padded(cv::Rect(pad, pad, size, size)).copyTo(floor);
    // The scuffs come after the blur so that they stay sharp; drawn earlier, these one-pixel lines
    // would be smeared away.
    for (int i = 0; i < 90; ++i) {
        cv::Point a(static_cast<int>(uniform(0, size)), static_cast<int>(uniform(0, size)));
        cv::Point b =
            a + cv::Point(static_cast<int>(uniform(-40, 40)), static_cast<int>(uniform(-40, 40)));
        double l = uniform(60, 170);
        wrapped([&](cv::Point o) { cv::line(floor, a + o, b + o, {l, l, l}, 1, cv::LINE_AA); });
    }
    return floor;
}

const cv::Scalar WallColor(150, 160, 168);

// The log says which way the view is drawn when that changes, not for every source made.
void noteDrawer(SyntheticDrawer drawer, int width, int height) {
    // Shared by all sources in the process. The exchange stores the new drawer and returns the old
    // one in one step, so of several threads reporting the same change only one logs it. A new
    // size alone logs nothing.
    static std::atomic<int> last{static_cast<int>(SyntheticDrawer::None)};
    if (last.exchange(static_cast<int>(drawer)) == static_cast<int>(drawer))
        return;
    if (drawer == SyntheticDrawer::Renderer)
        logInfo("AR synthetic view: drawn by the render device at {}x{}", width, height);
    else
        logInfo("AR synthetic view: no render device, the cards are warped on the CPU at {}x{}",
                width, height);
}

cv::Matx33d intrinsicMatrix(const CameraIntrinsics& k) {
    return k.matrix();
}

// Keeps the part of a convex polygon (camera frame) in front of the plane z = near.
std::vector<cv::Vec3d> clipNear(const std::vector<cv::Vec3d>& poly, double near) {
    // Walks the edges in order, keeping each corner in front and adding a point where an edge
    // crosses the plane. Four corners can become five points, and none remain when the polygon is
    // wholly behind.
    std::vector<cv::Vec3d> out;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const cv::Vec3d& a = poly[i];
        const cv::Vec3d& b = poly[(i + 1) % poly.size()];
        bool ain = a[2] >= near, bin = b[2] >= near;
        if (ain)
            out.push_back(a);
        if (ain != bin) {
            // The ends lie on different sides, so the divisor is never zero. With near = 0.02, a
            // at depth -0.98 and b at 1.02, s is 1 / 2 and the new point is halfway.
            double s = (near - a[2]) / (b[2] - a[2]);
            out.push_back(a + (b - a) * s);
        }
    }
    return out;
}
} // namespace

SyntheticCard syntheticCardOf(const PlanarTarget& target, const Vec3& position,
                              const Quat& rotation) {
    SyntheticCard card;
    card.name = target.name;
    // Assigning a cv::Mat shares its pixels: a card made from a colour target shows the target's
    // own picture, so drawing into one changes the other. The grey fallback gets pixels of its
    // own.
    if (!target.color.empty())
        card.picture = target.color;
    else
        cv::cvtColor(target.gray, card.picture, cv::COLOR_GRAY2BGR);
    card.physicalWidth = target.physicalWidth;
    card.position = position;
    card.rotation = rotation;
    return card;
}

// The seed is used here only, for the floor and the noise. Changing effects().seed afterwards
// alters neither.
SyntheticCameraSource::SyntheticCameraSource(std::vector<SyntheticCard> cards, SyntheticPath path,
                                             CameraIntrinsics intrinsics, SyntheticEffects effects)
    : cards_(std::move(cards)), path_(path), intrinsics_(std::move(intrinsics)), effects_(effects),
      floorSeed_(effects.seed), noise_(effects.seed) {}

// Defined here because the header only declares SyntheticRenderer, and unique_ptr needs the
// complete type to delete it.
SyntheticCameraSource::~SyntheticCameraSource() = default;

// The returned reference is to floor_ itself, which render empties after handing the picture to
// the renderer, so don't keep it across a draw.
const cv::Mat& SyntheticCameraSource::floorPicture() const {
    if (floor_.empty())
        floor_ = makeFloor(floorSeed_);
    return floor_;
}

// All four corners must be more than 2 cm in front, which also keeps the later divisions by depth
// well away from zero.
bool SyntheticCameraSource::facesCamera(const SyntheticCard& card, const TargetPose& pose) {
    double h = card.physicalWidth * card.picture.rows / card.picture.cols;
    for (cv::Vec3d c :
         {cv::Vec3d(-card.physicalWidth / 2, -h / 2, 0),
          cv::Vec3d(card.physicalWidth / 2, -h / 2, 0), cv::Vec3d(card.physicalWidth / 2, h / 2, 0),
          cv::Vec3d(-card.physicalWidth / 2, h / 2, 0)})
        if (pose.apply(c)[2] <= 0.02)
            return false;
    // The face looks along -z of the card's frame. For a card 1 m straight ahead and facing the
    // camera, the normal (0, 0, -1) and translation (0, 0, 1) give -1, so it is seen; edge-on
    // gives 0 and counts as unseen.
    cv::Vec3d normal = pose.rotation * cv::Vec3d(0, 0, -1);
    return normal.dot(pose.translation) < 0;
}

// Undoes the camera's placement: the offset between the two is turned by the inverse camera
// rotation, and so is the card's rotation. Only the card's position and rotation are read, so a
// card without a picture will do.
TargetPose SyntheticCameraSource::poseInCamera(const SyntheticCard& card,
                                               const Vec3& cameraPosition,
                                               const Quat& cameraRotation) {
    Quat inverse = glm::inverse(cameraRotation);
    Vec3 position = inverse * (card.position - cameraPosition);
    Quat rotation = inverse * card.rotation;
    return TargetPose::fromEngine(position, rotation);
}

cv::Matx33d SyntheticCameraSource::cardHomography(const SyntheticCard& card, const TargetPose& pose,
                                                  int pictureWidth, int pictureHeight) const {
    // Puts the middle of the picture at the card's origin, counting pixels by their centres. For
    // 800 pixels over 0.4 m, s is 0.0005 and pixel 0 lands at -0.19975 m, half a pixel inside the
    // edge at -0.2.
    double s = card.physicalWidth / pictureWidth;
    cv::Matx33d pixelToCard{
        s, 0, (0.5 - 0.5 * pictureWidth) * s, 0, s, (0.5 - 0.5 * pictureHeight) * s, 0, 0, 1};
    const cv::Matx33d& r = pose.rotation;
    // Card points have z = 0, so the rotation's third column drops out and the projection becomes
    // a 3x3 matrix.
    cv::Matx33d rt{r(0, 0), r(0, 1), pose.translation[0], r(1, 0), r(1, 1), pose.translation[1],
                   r(2, 0), r(2, 1), pose.translation[2]};
    return intrinsicMatrix(intrinsics_) * rt * pixelToCard;
}

void SyntheticCameraSource::drawFloor(const Vec3& cameraPosition, const Quat& cameraRotation,
                                      cv::Mat& out) const {
    // A wall colour above the horizon, the floor (the cards' plane, y = 0) below.
    out.setTo(WallColor);
    SyntheticCard floorCard;
    floorCard.physicalWidth = floorSize_;
    // Two millimetres below the cards' plane, as in render, so that both drawers show the floor at
    // the same height.
    floorCard.position = Vec3(0, -0.002f, 0);
    TargetPose pose = poseInCamera(floorCard, cameraPosition, cameraRotation);
    double half = floorSize_ / 2;
    std::vector<cv::Vec3d> corners;
    for (cv::Vec3d c : {cv::Vec3d(-half, -half, 0), cv::Vec3d(half, -half, 0),
                        cv::Vec3d(half, half, 0), cv::Vec3d(-half, half, 0)})
        corners.push_back(pose.apply(c));
    // Corners behind the camera would project to the wrong side of the picture, so the outline is
    // clipped before the division by depth.
    std::vector<cv::Vec3d> visible = clipNear(corners, 0.02);
    if (visible.size() < 3)
        return;
    std::vector<cv::Point> polygon;
    const CameraIntrinsics& k = intrinsics_;
    for (const cv::Vec3d& p : visible)
        polygon.emplace_back(static_cast<int>(std::lround(k.fx * p[0] / p[2] + k.cx)),
                             static_cast<int>(std::lround(k.fy * p[1] / p[2] + k.cy)));
    // The homography also gives floor coordinates for pixels above the horizon, where they belong
    // to points behind the camera. The mask keeps the wall colour there.
    cv::Mat mask = cv::Mat::zeros(out.size(), CV_8U);
    cv::fillConvexPoly(mask, polygon, 255);
    cv::Mat warped;
    const cv::Mat& floor = floorPicture();
    cv::warpPerspective(floor, warped, cardHomography(floorCard, pose, floor.cols, floor.rows),
                        out.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    warped.copyTo(out, mask);
}

bool SyntheticCameraSource::render(const Vec3& cameraPosition, const Quat& cameraRotation,
                                   cv::Mat& out) {
    // A missing device is not remembered as a failure, so a later draw can still use one that has
    // appeared since.
    RenderDevice* device = RenderDevice::current();
    if (!device || rendererFailed_)
        return false;
    if (!renderer_) {
        renderer_ = std::make_unique<SyntheticRenderer>();
        // The order sets the picture numbers: the floor is 0 and card i is i + 1, which the quads
        // below rely on.
        std::vector<cv::Mat> pictures{floorPicture()};
        for (const SyntheticCard& card : cards_)
            pictures.push_back(card.picture);
        renderer_->setPictures(pictures);
        floor_ = cv::Mat();
    }
    // The floor, three times the warp's in each direction (its picture tiled), so that the
    // picture is floor up to a far horizon; then the cards seen from their face.
    std::vector<SyntheticRenderer::Quad> quads;
    SyntheticCard floorCard;
    floorCard.position = Vec3(0, -0.002f, 0);
    SyntheticRenderer::Quad floor;
    floor.pose = poseInCamera(floorCard, cameraPosition, cameraRotation);
    // Nine metres with the picture repeated three times keeps each tile at 3 m, the scale the warp
    // uses.
    floor.width = floor.height = floorSize_ * 3;
    floor.repeat = 3;
    quads.push_back(floor);
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        const SyntheticCard& card = cards_[i];
        TargetPose pose = poseInCamera(card, cameraPosition, cameraRotation);
        if (!facesCamera(card, pose))
            continue;
        SyntheticRenderer::Quad q;
        q.picture = i + 1;
        q.pose = pose;
        q.width = card.physicalWidth;
        q.height = card.physicalWidth * card.picture.rows / card.picture.cols;
        quads.push_back(q);
    }
    std::string error;
    if (!renderer_->draw(*device, intrinsics_, WallColor, quads, out, error)) {
        // Logged once: from here on this source warps.
        logError("AR synthetic view: {}; the cards are warped on the CPU instead", error);
        rendererFailed_ = true;
        return false;
    }
    return true;
}

void SyntheticCameraSource::draw(const Vec3& cameraPosition, const Quat& cameraRotation,
                                 cv::Mat& out) {
    // A failed render may leave anything in out; warp sizes it and repaints every pixel.
    if (drawing_ == SyntheticDrawing::Auto && render(cameraPosition, cameraRotation, out)) {
        lastDrawer_ = SyntheticDrawer::Renderer;
    } else {
        warp(cameraPosition, cameraRotation, out);
        lastDrawer_ = SyntheticDrawer::Warp;
    }
    noteDrawer(lastDrawer_, intrinsics_.width, intrinsics_.height);
}

void SyntheticCameraSource::warp(const Vec3& cameraPosition, const Quat& cameraRotation,
                                 cv::Mat& out) const {
    // Must come before drawFloor, which takes the picture's size from out. A buffer that already
    // fits is reused.
    out.create(intrinsics_.height, intrinsics_.width, CV_8UC3);
    drawFloor(cameraPosition, cameraRotation, out);
    for (const SyntheticCard& card : cards_) {
        TargetPose pose = poseInCamera(card, cameraPosition, cameraRotation);
        // Only a card wholly in front of the camera, seen from its face.
        if (!facesCamera(card, pose))
            continue;
        // The transparent border leaves pixels outside the card as they were, so floor and earlier
        // cards remain; where cards overlap, the later one in the list wins.
        cv::warpPerspective(card.picture, out,
                            cardHomography(card, pose, card.picture.cols, card.picture.rows),
                            out.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    }
}

bool SyntheticCameraSource::read(double time, CameraFrame& frame) {
    moment_ = path_.at(time);
    // The end time is excluded, so the defaults of -1 and -1 match no time at all.
    if (time >= effects_.coverFrom && time < effects_.coverTo)
        moment_.occlusion = effects_.coverAmount;
    truth_.clear();
    for (const SyntheticCard& card : cards_) {
        TargetPose pose = poseInCamera(card, moment_.cameraPosition, moment_.cameraRotation);
        // Looser than facesCamera: only the centre's depth counts, so a card seen from behind has
        // a true pose although it is not drawn. Poses are kept by name, and cards sharing one
        // would overwrite each other.
        if (pose.translation[2] > 0.02)
            truth_[card.name] = pose;
    }
    // Drawn into the last frame's buffers when the reader holds them no more.
    ownBuffer(frame.color);
    ownBuffer(frame.gray);
    cv::Mat& picture = frame.color;
    draw(moment_.cameraPosition, moment_.cameraRotation, picture);
    if (effects_.shutterSeconds > 0 && !cards_.empty()) {
        // Blur along the first card's motion in the image over the shutter time.
        SyntheticMoment before = path_.at(time - effects_.shutterSeconds);
        // The principal point is left out because it cancels in the difference of two centres.
        auto centre = [&](const SyntheticMoment& m) {
            TargetPose p = poseInCamera(cards_.front(), m.cameraPosition, m.cameraRotation);
            return cv::Point2d(intrinsics_.fx * p.translation[0] / p.translation[2],
                               intrinsics_.fy * p.translation[1] / p.translation[2]);
        };
        cv::Point2d d = centre(moment_) - centre(before);
        double length = std::hypot(d.x, d.y);
        // Shorter motion would hardly show, and the upper limit keeps the kernel at 61 pixels or
        // less; a faster jump stays sharp.
        if (length > 1.5 && length < 60) {
            // Rounded up and made odd so that the kernel has a middle pixel: a length of 10.3
            // gives 11, and 11.2 gives 13.
            int size = static_cast<int>(std::ceil(length)) | 1;
            cv::Mat kernel = cv::Mat::zeros(size, size, CV_32F);
            cv::Point2d c(size / 2.0, size / 2.0), u = d / length * (length / 2);
            cv::line(kernel, c - u, c + u, 1.0, 1, cv::LINE_AA);
            // Weights that sum to 1 keep the picture's brightness.
            kernel /= cv::sum(kernel)[0];
            cv::filter2D(picture, picture, -1, kernel);
        }
    }
    if ((effects_.occlusion || effects_.coverTo > 0) && moment_.occlusion > 0 && !cards_.empty()) {
        // A hand and forearm reaching over the first card from the right.
        const SyntheticCard& card = cards_.front();
        auto it = truth_.find(card.name);
        if (it != truth_.end()) {
            double w = card.physicalWidth, h = w * card.picture.rows / card.picture.cols;
            // The hand's front edge moves from the card's right edge towards the left as occlusion
            // grows. With w = 0.4 and occlusion 0.45 it stands at 0.2 - 0.18 = 0.02 m, just right
            // of the centre.
            double reach = w / 2 - w * moment_.occlusion;
            auto project = [&](double x, double y) {
                // The face looks along -z, so the hand floats 5 cm above the card, on the viewer's
                // side.
                cv::Vec3d p = it->second.apply({x, y, -0.05});
                return cv::Point(static_cast<int>(intrinsics_.fx * p[0] / p[2] + intrinsics_.cx),
                                 static_cast<int>(intrinsics_.fy * p[1] / p[2] + intrinsics_.cy));
            };
            double spread = 0.3 * moment_.occlusion;
            std::vector<cv::Point> arm{
                project(reach, -h * (0.25 + spread)), project(w, -h * (0.3 + spread)),
                project(w, h * (0.35 + spread)), project(reach, h * (0.3 + spread))};
            cv::fillConvexPoly(picture, arm, cv::Scalar(120, 150, 205), cv::LINE_AA);
            cv::Point palm = project(reach, 0);
            cv::Point edge = project(reach + w * 0.12, 0);
            cv::circle(picture, palm, std::max(4, static_cast<int>(cv::norm(edge - palm))),
                       cv::Scalar(125, 155, 210), -1, cv::LINE_AA);
        }
    }
    // Follows the hand so that it dims as well, and precedes the noise so that the noise keeps its
    // strength in dim frames. Values above 255 are clipped.
    if (effects_.exposure && moment_.exposure != 1)
        picture.convertTo(picture, -1, moment_.exposure, 0);
    if (effects_.noiseSigma > 0) {
        // A band of rows at a time, in 16 bits: the noise drawn in the same order as over the
        // whole picture at once (the same pictures), without two 16-bit copies of the picture.
        constexpr int Band = 32;
        for (int y = 0; y < picture.rows; y += Band) {
            // A view into the picture, not a copy: converting back with the same size and type
            // writes straight into the frame.
            cv::Mat rows = picture.rowRange(y, std::min(picture.rows, y + Band));
            noiseBand_.create(rows.size(), CV_16SC3);
            noise_.fill(noiseBand_, cv::RNG::NORMAL, 0, effects_.noiseSigma);
            // Signed 16-bit sums can leave the 0 to 255 range and are clipped only on the way
            // back: 3 with noise of -5 is -2 and becomes 0, where 8-bit noise could hold no
            // negative values.
            rows.convertTo(wideBand_, CV_16SC3);
            wideBand_ += noiseBand_;
            wideBand_.convertTo(rows, CV_8UC3);
        }
    }
    // Made from the finished picture, so the grey frame carries the same effects and noise as the
    // colour one.
    cv::cvtColor(picture, frame.gray, cv::COLOR_BGR2GRAY);
    frame.index = index_++;
    frame.time = time;
    return true;
}

// Also empty before the first read and for a name no card has.
std::optional<TargetPose> SyntheticCameraSource::truePose(const std::string& card) const {
    auto it = truth_.find(card);
    if (it == truth_.end())
        return std::nullopt;
    return it->second;
}

// Projects with the current intrinsics, so ask before changing them, or the corners will not match
// the frame that was read.
std::vector<cv::Point2f> SyntheticCameraSource::trueCorners(const std::string& name) const {
    auto it = truth_.find(name);
    std::vector<cv::Point2f> out;
    if (it == truth_.end())
        return out;
    for (const SyntheticCard& card : cards_) {
        if (card.name != name)
            continue;
        double s = card.physicalWidth / card.picture.cols;
        // Half the full width and height, so these are the picture's outer edges, half a pixel
        // beyond the centres of its corner pixels.
        double hw = card.physicalWidth / 2, hh = s * card.picture.rows / 2;
        for (cv::Vec3d c : {cv::Vec3d(-hw, -hh, 0), cv::Vec3d(hw, -hh, 0), cv::Vec3d(hw, hh, 0),
                            cv::Vec3d(-hw, hh, 0)}) {
            cv::Vec3d p = it->second.apply(c);
            out.emplace_back(static_cast<float>(intrinsics_.fx * p[0] / p[2] + intrinsics_.cx),
                             static_cast<float>(intrinsics_.fy * p[1] / p[2] + intrinsics_.cy));
        }
    }
    return out;
}

} // namespace refit::ar
