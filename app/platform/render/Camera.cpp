/*
 * Turns a camera's fields into a viewport, matrices and point conversions, and hands rendering to
 * the FramePlanner of its world. viewportFor is the base: aspect and projectionFor both build on
 * it, and the pixel and world conversions combine the resulting projection with viewMatrix.
 * Nothing is cached, so a changed field, target or placement counts from the next call.
 */
#include "platform/render/Camera.h"

#include "platform/render/CommandList.h"
#include "platform/render/FramePlanner.h"
#include "platform/render/Graphics.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderImage.h"
#include "platform/render/Shader.h"
#include "platform/scene/World.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace refit {

// Registered names are separate strings, so renaming a member does not change them. pictureAspect
// and drawArea are not registered.
void Camera::bind(TypeBuilder<Camera>& t) {
    t.enumeration<CameraClearFlags>({{"Skybox", CameraClearFlags::Skybox},
                                     {"SolidColor", CameraClearFlags::SolidColor},
                                     {"Depth", CameraClearFlags::Depth},
                                     {"Nothing", CameraClearFlags::Nothing}})
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("clearFlags", &Camera::clearFlags)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("cullingMask", &Camera::cullingMask)
        .field("depth", &Camera::depth)
        .field("targetTexture", &Camera::targetTexture)
        .field("backgroundTexture", &Camera::backgroundTexture)
        .field("depthTextureMode", &Camera::depthTextureMode)
        .field("isMain", &Camera::isMain)
        .field("lensShift", &Camera::lensShift)
        .field("viewCentre", &Camera::viewCentre)
        .field("rect", &Camera::rect)
        .op("Render", &Camera::render)
        .op("ResetReplacementShader", &Camera::resetReplacementShader);
}

void Camera::setReplacementShader(std::shared_ptr<Shader> shader, std::string tag) {
    replacement_ = std::move(shader);
    replacementTag_ = std::move(tag);
}

void Camera::resetReplacementShader() {
    replacement_.reset();
    replacementTag_.clear();
}

// isMain and pictureAspect also stay as they were, so copying from a marked camera does not mark a
// second one for main().
void Camera::copyFrom(const Camera& other) {
    if (&other == this)
        return;
    sceneObject().setPosition(other.sceneObject().position());
    sceneObject().setRotation(other.sceneObject().rotation());
    fieldOfView = other.fieldOfView;
    nearClipPlane = other.nearClipPlane;
    farClipPlane = other.farClipPlane;
    clearFlags = other.clearFlags;
    backgroundColor = other.backgroundColor;
    cullingMask = other.cullingMask;
    depth = other.depth;
    // The pointer is shared, so both cameras then draw into the same image.
    targetTexture = other.targetTexture;
    depthTextureMode = other.depthTextureMode;
    lensShift = other.lensShift;
    viewCentre = other.viewCentre;
    rect = other.rect;
    replacement_ = other.replacement_;
    replacementTag_ = other.replacementTag_;
}

void Camera::render() {
    if (auto* device = RenderDevice::current())
        FramePlanner::of(world()).renderCamera(*this, nullptr, {}, *device);
}

// The shader and tag go along as arguments for this one call; replacement_ and replacementTag_
// stay untouched.
void Camera::renderWithShader(const std::shared_ptr<Shader>& shader, const std::string& tag) {
    if (auto* device = RenderDevice::current())
        FramePlanner::of(world()).renderCamera(*this, shader.get(), tag, *device);
}

void Camera::addCommandList(CameraEvent event, std::shared_ptr<CommandList> list) {
    // Null lists are dropped here, the only place that fills lists_, so stored entries are never
    // null when added.
    if (list)
        lists_.emplace(event, std::move(list));
}

void Camera::removeCommandList(CameraEvent event, const std::shared_ptr<CommandList>& list) {
    auto [b, e] = lists_.equal_range(event);
    for (auto it = b; it != e;) {
        // Lists match by pointer identity, and every duplicate at this event goes. erase returns
        // the next entry, and e stays valid because it lies outside the erased range.
        if (it->second == list)
            it = lists_.erase(it);
        else
            ++it;
    }
}

void Camera::removeAllCommandLists() {
    lists_.clear();
}

// Returns a copy in the order the lists were added, which multimap keeps for equal keys; changing
// the camera's lists does not disturb a caller walking it.
std::vector<std::shared_ptr<CommandList>> Camera::commandLists(CameraEvent event) const {
    std::vector<std::shared_ptr<CommandList>> out;
    auto [b, e] = lists_.equal_range(event);
    for (auto it = b; it != e; ++it)
        out.push_back(it->second);
    return out;
}

int Camera::pixelWidth() const {
    return targetTexture ? targetTexture->width() : Graphics::of(world()).screenWidth();
}

int Camera::pixelHeight() const {
    return targetTexture ? targetTexture->height() : Graphics::of(world()).screenHeight();
}

float Camera::aspect() const {
    // viewportFor gives at least one pixel each way, so the division cannot be by zero.
    const PixelRect v = viewportFor(pixelWidth(), pixelHeight());
    return static_cast<float>(v.width) / static_cast<float>(v.height);
}

Mat4 Camera::viewMatrix() const {
    // The object looks along its +z; the view space looks along -z, so flip z.
    Mat4 flip = glm::scale(Mat4(1), Vec3(1, 1, -1));
    const SceneObject& o = sceneObject();
    // The object's scale is left out, so a scaled parent does not stretch the view. A point 5
    // units ahead ends at view z -5.
    Mat4 placement = glm::translate(Mat4(1), o.position()) * glm::mat4_cast(o.rotation());
    return flip * glm::inverse(placement);
}

Mat4 Camera::projectionMatrix() const {
    return projectionFor(pixelWidth(), pixelHeight());
}

PixelRect Camera::viewportFor(int width, int height) const {
    const PixelRect whole{0, 0, std::max(1, width), std::max(1, height)};
    // NaN would slip through the comparisons below and reach lround, so it is ruled out first.
    const bool finite = std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.z) &&
                        std::isfinite(rect.w);
    // Nothing inside the image: the whole image, as if no rect were set.
    if (!finite || !(rect.z > 0) || !(rect.w > 0) || rect.x >= 1 || rect.y >= 1 ||
        rect.x + rect.z <= 0 || rect.y + rect.w <= 0)
        return whole;
    // Edges rounded to pixels; a sliver narrower than a pixel still gets one.
    auto span = [](float from, float size, int pixels) {
        // Rounding edges rather than sizes makes neighbouring rects meet without gap or overlap:
        // two halves of 101 pixels become 0 to 51 and 51 to 101. Clamping cuts off what lies
        // outside, so -0.25 with size 0.5 covers 0 to 0.25.
        auto edge = [pixels](float f) {
            return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * pixels));
        };
        int lo = edge(from), hi = edge(from + size);
        if (hi <= lo) {
            // At the far edge the pixel is taken backwards to stay inside: with 100 pixels, lo =
            // hi = 100 gives the span 99 to 100.
            hi = std::min(pixels, lo + 1);
            lo = hi - 1;
        }
        return std::pair{lo, hi - lo};
    };
    auto [x, w] = span(rect.x, rect.z, whole.width);
    auto [y, h] = span(rect.y, rect.w, whole.height);
    return {x, y, w, h};
}

Mat4 Camera::projectionFor(int width, int height) const {
    width = std::max(1, width);
    height = std::max(1, height);
    const PixelRect v = viewportFor(width, height);
    // Shifting the lens moves the picture in normalised device space: clip x' = x + shift * w.
    Mat4 shift = glm::translate(Mat4(1), Vec3(lensShift, 0));
    Mat4 view = glm::perspective(glm::radians(fieldOfView),
                                 static_cast<float>(v.width) / static_cast<float>(v.height),
                                 nearClipPlane, farClipPlane);
    // With the whole image as viewport the squeeze would be an identity, so it is skipped.
    if (v == PixelRect{0, 0, width, height})
        return shift * view;
    // The view's clip space squeezed into the viewport's part of the image's.
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Vec3 scale{static_cast<float>(v.width) / w, static_cast<float>(v.height) / h, 1};
    // The offset is the viewport's centre in device space. For x 400 and width 400 in an 800 pixel
    // image, scale is 0.5 and offset 0.5, so -1..1 lands on 0..1, the right half.
    Vec3 offset{static_cast<float>(2 * v.x + v.width) / w - 1,
                static_cast<float>(2 * v.y + v.height) / h - 1, 0};
    // Applied from right to left: the shift must come before the squeeze, so that lensShift counts
    // in halves of the viewport and not of the image.
    return glm::translate(Mat4(1), offset) * glm::scale(Mat4(1), scale) * shift * view;
}

Ray Camera::screenPointToRay(const Vec2& pixel) const {
    Vec2 ndc{pixel.x / static_cast<float>(pixelWidth()) * 2 - 1,
             pixel.y / static_cast<float>(pixelHeight()) * 2 - 1};
    // Undoes projection and view in one step; the two points at depth -1 and 1 need dividing by w
    // to become world positions. The ray starts at the first of them, not at the camera's
    // position.
    Mat4 inv = glm::inverse(projectionMatrix() * viewMatrix());
    Vec4 nearPoint = inv * Vec4(ndc, -1, 1);
    Vec4 farPoint = inv * Vec4(ndc, 1, 1);
    Vec3 a = Vec3(nearPoint) / nearPoint.w;
    Vec3 b = Vec3(farPoint) / farPoint.w;
    return {a, glm::normalize(b - a)};
}

Vec3 Camera::worldToScreenPoint(const Vec3& p) const {
    Vec4 view = viewMatrix() * Vec4(p, 1);
    Vec4 clip = projectionMatrix() * view;
    // Behind the camera w is negative, and x and y come out mirrored; callers must check that the
    // returned z is positive before using them.
    Vec3 ndc = Vec3(clip) / clip.w;
    return {(ndc.x + 1) * 0.5f * static_cast<float>(pixelWidth()),
            (ndc.y + 1) * 0.5f * static_cast<float>(pixelHeight()), -view.z};
}

Camera* Camera::main(World& world) {
    Camera* marked = nullptr;
    Camera* screen = nullptr;
    for (Camera* c : world.findComponents<Camera>()) {
        if (!c->isActiveAndEnabled())
            continue;
        // One pass keeps both candidates. A marked camera may have a target texture and wins at
        // any depth: marked at 5 beats unmarked at -1. The strict comparison leaves ties to the
        // camera found first.
        if (c->isMain && (!marked || c->depth < marked->depth))
            marked = c;
        if (!c->targetTexture && (!screen || c->depth < screen->depth))
            screen = c;
    }
    return marked ? marked : screen;
}

} // namespace refit
