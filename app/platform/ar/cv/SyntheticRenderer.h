#pragma once
// Draws the synthetic view with the process's render device: the floor and the cards as
// textured quads seen from the virtual camera, the projection made from the intrinsics, and
// reads the picture back for the camera effects. Everything happens in OpenCV's camera frame:
// the model matrices are the cards' poses, the projection maps a point to the pixel that the
// pinhole model gives it (pixel centres at whole numbers, as OpenCV has them).

#include "platform/ar/cv/CameraIntrinsics.h"
#include "platform/ar/cv/TargetPose.h"
#include "platform/math/Types.h"

#include <opencv2/core.hpp>

#include <memory>
#include <string>
#include <vector>

namespace refit {
class Material;
class Mesh;
class RenderDevice;
class RenderImage;
class Shader;
class Texture;
} // namespace refit

namespace refit::ar {

// The pinhole camera of these intrinsics as a clip-space projection of OpenCV's camera frame.
Mat4 projectionFromIntrinsics(const CameraIntrinsics& k, double nearPlane, double farPlane);

class SyntheticRenderer {
public:
    struct Quad {
        std::size_t picture = 0; // index into the pictures given to setPictures
        TargetPose pose;         // the quad's centre and frame in the camera frame
        double width = 1, height = 1;
        // Texture repeats across the quad (the floor tiles its picture).
        float repeat = 1;
    };

    SyntheticRenderer();
    ~SyntheticRenderer();
    SyntheticRenderer(const SyntheticRenderer&) = delete;
    SyntheticRenderer& operator=(const SyntheticRenderer&) = delete;

    // The BGR pictures the quads show, uploaded once.
    void setPictures(const std::vector<cv::Mat>& pictures);
    // Replaces the pictures from index first on; those before it stay as they were uploaded.
    void setPicturesFrom(std::size_t first, const std::vector<cv::Mat>& pictures);
    // Draws the quads in order, each over those before it (no depth test: give them back to
    // front), over a clear of the background colour (BGR) and reads the picture back into out
    // (BGR). False with the reason in error when the device gave no picture.
    bool draw(RenderDevice& device, const CameraIntrinsics& k, const cv::Scalar& background,
              const std::vector<Quad>& quads, cv::Mat& out, std::string& error);

private:
    std::shared_ptr<Shader> shader_;
    std::shared_ptr<Mesh> quad_;
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<std::shared_ptr<Texture>> textures_;
    std::unique_ptr<RenderImage> target_;
    std::vector<std::uint8_t> pixels_; // the last read-back, its storage kept for the next
};

} // namespace refit::ar
