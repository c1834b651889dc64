#pragma once
// Cameras: a view from their object's placement with a perspective projection
// (vertical field of view), clear flags and colour, a culling mask of layers, a
// target render image (none: the screen), a depth order, a replacement shader
// with a tag, a depth texture mode, command lists attached at camera events,
// and rendering once on demand. The components on a camera's object that have
// an onImageRendered hook form its chain of image steps, run in component
// order.

#include "platform/math/Types.h"
#include "platform/render/PixelRect.h"
#include "platform/scene/Component.h"

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace refit {

class CommandList;
class RenderImage;
class Shader;
class Texture;

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

// Flags: a camera may produce a depth texture ("_CameraDepthTexture") beside
// its picture.
enum class DepthTextureMode { None = 0, Depth = 1, DepthNormals = 2 };

// The points in a camera's rendering at which attached command lists run.
enum class CameraEvent {
    BeforeForwardOpaque,
    AfterForwardOpaque,
    BeforeForwardAlpha,
    AfterForwardAlpha,
    BeforeImageEffects, // after all geometry, before the image steps
    AfterImageEffects,
    AfterEverything,
};

struct Ray {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};
};

class Camera : public Component {
    REFIT_TYPE(Camera, Component)

public:
    float fieldOfView = 60; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Rgba backgroundColor{0.19f, 0.3f, 0.47f, 0};
    int cullingMask = -1; // bit n: layer n is drawn
    float depth = 0;      // cameras draw in increasing depth
    std::shared_ptr<RenderImage> targetTexture;
    // A picture drawn over the whole image after the clear, behind everything the camera draws
    // (the live camera picture of the AR view); none: the clear alone. Replacement renderings
    // leave it out.
    std::shared_ptr<Texture> backgroundTexture;
    int depthTextureMode = 0; // DepthTextureMode flags
    // The camera that Camera::main gives, whatever the order.
    bool isMain = false;
    // Where the view's centre line is drawn, as an offset from the view's centre in halves of the
    // view (x right, y up): a shifted lens, so that what the camera looks at sits in the part of
    // the screen the interface leaves free, undistorted.
    Vec2 lensShift{0, 0};
    // Where the scene wants the view's centre (0..1 of the view, from its bottom left). The AR
    // camera turns it into lensShift as far as its picture reaches; other cameras ignore it.
    Vec2 viewCentre{0.5f, 0.5f};
    // The part of its image the camera draws into (its viewport): x, y, width, height as
    // fractions of the image from its bottom left. The view takes the rect's aspect; outside it
    // the image keeps the clear colour. A rect that is not finite or has no area inside the
    // image counts as the whole image.
    Vec4 rect{0, 0, 1, 1};
    // Width over height of the whole picture the background is cut from (the AR camera's, as
    // seen through this view, set by the AR camera each frame); 0 when there is none. Layout
    // that frames the view into part of the screen reads it to show all of the picture.
    float pictureAspect = 0;

    // ---- Replacement rendering: objects whose shader has the tag (its value
    // equal to the replacement shader's) are drawn with the replacement; an empty
    // tag replaces every shader.
    void setReplacementShader(std::shared_ptr<Shader> shader, std::string tag);
    void resetReplacementShader();
    const std::shared_ptr<Shader>& replacementShader() const { return replacement_; }
    const std::string& replacementTag() const { return replacementTag_; }

    // Copies every setting of other (placement of its object, projection, clear,
    // culling, depth, target, replacement, depth texture mode); not the command
    // lists, the background texture nor the draw area.
    void copyFrom(const Camera& other);

    // Renders once now, also when the camera is disabled (nothing happens without
    // a render device).
    void render();
    void renderWithShader(const std::shared_ptr<Shader>& shader, const std::string& tag);

    // ---- Command lists, run at their event each time the camera renders.
    void addCommandList(CameraEvent event, std::shared_ptr<CommandList> list);
    void removeCommandList(CameraEvent event, const std::shared_ptr<CommandList>& list);
    void removeAllCommandLists();
    std::vector<std::shared_ptr<CommandList>> commandLists(CameraEvent event) const;

    // ---- Geometry
    // The size of the image the camera draws into (its target's, else the
    // screen's).
    int pixelWidth() const;
    int pixelHeight() const;
    // The view's width over its height: its viewport's.
    float aspect() const;
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;
    // The pixels of an image of width × height that rect covers, rounded to whole pixels and at
    // least one each way (the whole image for an unusable rect or image size).
    PixelRect viewportFor(int width, int height) const;
    // The projection for an image of width × height: the view, with the viewport's aspect and
    // the lens shift, drawn into the viewport (the rest of the image lies outside the view's
    // clip space, so a scissor to the viewport cuts it off).
    Mat4 projectionFor(int width, int height) const;
    // A screen point in pixels (origin at the bottom left) to a ray from the
    // camera; points outside the viewport give the rays the view would have there.
    Ray screenPointToRay(const Vec2& pixel) const;
    // A world point to pixels (x, y from the bottom left) and z the distance
    // along the view.
    Vec3 worldToScreenPoint(const Vec3& world) const;

    bool drawsLayer(int layer) const { return (cullingMask >> (layer & 31)) & 1; }

    // Where the camera's geometry is seen, asked just before each rendering: a rectangle of its
    // image outside which nothing it draws is read. Renderers wholly outside it are left out and
    // the rest is drawn inside it only; the clear still covers the whole image. Unset, or
    // answering nullopt: everything is drawn. The glow camera sets it to the area round the
    // glowing objects, so that it draws nothing else again.
    std::function<std::optional<PixelRect>(const Camera&)> drawArea;

    // The camera marked isMain (lowest depth first), else the enabled camera of
    // lowest depth that draws to the screen; nullptr when there is none.
    static Camera* main(World& world);

private:
    std::shared_ptr<Shader> replacement_;
    std::string replacementTag_;
    std::multimap<CameraEvent, std::shared_ptr<CommandList>> lists_;
};

} // namespace refit
