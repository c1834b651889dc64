#include "platform/ar/cv/SyntheticRenderer.h"

#include "platform/render/FramePlan.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderImage.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"

#include <opencv2/imgproc.hpp>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstring>

namespace refit::ar {

namespace {
// Culling is off: the source skips cards seen from behind, and the projection flips y, which
// would flip the winding the device culls by.
constexpr const char* QuadShader = R"(#shader Hidden/Refit/SyntheticQuad
#pass
#cull off
#vertex
uniform vec4 _MainTex_ST;
out vec2 v_uv;
void main() {
    v_uv = refit_UV * _MainTex_ST.xy;
    gl_Position = refit_MVP * vec4(refit_Position, 1.0);
}
#fragment
uniform sampler2D _MainTex;
in vec2 v_uv;
void main() { refit_Target = vec4(texture(_MainTex, v_uv).rgb, 1.0); }
)";

std::shared_ptr<Mesh> unitQuad() {
    // The card's frame: x toward the picture's right, y toward its bottom; uv (0, 0) at the
    // picture's first row and column.
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "synthetic quad";
    mesh->positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    mesh->normals.assign(4, Vec3(0, 0, -1));
    mesh->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh->indices = {0, 1, 2, 0, 2, 3};
    mesh->changed();
    return mesh;
}

Mat4 modelOf(const SyntheticRenderer::Quad& q) {
    Mat4 m(1);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m[c][r] = static_cast<float>(q.pose.rotation(r, c));
    for (int r = 0; r < 3; ++r)
        m[3][r] = static_cast<float>(q.pose.translation[r]);
    return m *
           glm::scale(Mat4(1), Vec3(static_cast<float>(q.width), static_cast<float>(q.height), 1));
}
} // namespace

Mat4 projectionFromIntrinsics(const CameraIntrinsics& k, double n, double f) {
    // The pixel centre x = fx X / Z + cx lies at window coordinate x + 0.5; window rows count
    // up from the bottom while OpenCV's count down, hence the flip of y.
    double w = k.width, h = k.height;
    Mat4 p(0);
    p[0][0] = static_cast<float>(2 * k.fx / w);
    p[2][0] = static_cast<float>(2 * (k.cx + 0.5) / w - 1);
    p[1][1] = static_cast<float>(-2 * k.fy / h);
    p[2][1] = static_cast<float>(1 - 2 * (k.cy + 0.5) / h);
    p[2][2] = static_cast<float>((f + n) / (f - n));
    p[3][2] = static_cast<float>(-2 * f * n / (f - n));
    p[2][3] = 1;
    return p;
}

SyntheticRenderer::SyntheticRenderer()
    : shader_(std::make_shared<Shader>(Shader::parse(QuadShader, "synthetic view quad"))),
      quad_(unitQuad()) {}

SyntheticRenderer::~SyntheticRenderer() = default;

void SyntheticRenderer::setPictures(const std::vector<cv::Mat>& pictures) {
    setPicturesFrom(0, pictures);
}

void SyntheticRenderer::setPicturesFrom(std::size_t first, const std::vector<cv::Mat>& pictures) {
    first = std::min(first, materials_.size());
    materials_.resize(first);
    textures_.resize(first);
    for (const cv::Mat& picture : pictures) {
        auto texture = std::make_shared<Texture>(picture.cols, picture.rows);
        cv::Mat rgba(picture.rows, picture.cols, CV_8UC4, texture->editPixels().data());
        if (picture.channels() == 1)
            cv::cvtColor(picture, rgba, cv::COLOR_GRAY2RGBA);
        else
            cv::cvtColor(picture, rgba, cv::COLOR_BGR2RGBA);
        texture->setReleaseAfterUpload(true); // the device's copy is the one drawn
        auto material = std::make_shared<Material>(shader_->name());
        material->setTexture("_MainTex", texture);
        textures_.push_back(texture);
        materials_.push_back(material);
    }
}

bool SyntheticRenderer::draw(RenderDevice& device, const CameraIntrinsics& k,
                             const cv::Scalar& background, const std::vector<Quad>& quads,
                             cv::Mat& out, std::string& error) {
    if (!target_ || target_->width() != k.width || target_->height() != k.height) {
        RenderImageDesc desc;
        desc.width = k.width;
        desc.height = k.height;
        // No depth: the quads are drawn back to front by their order (the floor, then the cards
        // lying on it), and a 720p depth image of 4 samples would be 14.75 MB for nothing.
        desc.depthBits = 0;
        // Card edges as a lens blends them, not stair-stepped: with one sample a corner lands
        // up to 0.4 px off its pose. Fewer than 4 samples the rasterizer gives as 4.
        desc.antiAliasing = 4;
        target_ = std::make_unique<RenderImage>(desc);
    }
    FramePlan plan;
    ViewParams view;
    view.projection = projectionFromIntrinsics(k, 0.02, 100);
    view.screen = {static_cast<float>(k.width), static_cast<float>(k.height),
                   1 + 1.0f / static_cast<float>(k.width), 1 + 1.0f / static_cast<float>(k.height)};
    plan.views.push_back(view);
    RenderPass pass;
    pass.target = target_.get();
    pass.width = k.width;
    pass.height = k.height;
    pass.label = "synthetic view";
    plan::Clear clear;
    clear.value = {static_cast<float>(background[2] / 255), static_cast<float>(background[1] / 255),
                   static_cast<float>(background[0] / 255), 1};
    pass.ops.emplace_back(clear);
    for (const Quad& q : quads) {
        if (q.picture >= materials_.size())
            continue;
        Material& material = *materials_[q.picture];
        material.setTextureScale("_MainTex", Vec2(q.repeat));
        plan::Draw d;
        d.mesh = quad_;
        d.indexCount = static_cast<std::uint32_t>(quad_->indices.size());
        d.shader = shader_.get();
        d.material = &material;
        d.model = modelOf(q);
        d.view = 0;
        d.globals = -1;
        d.label = "synthetic quad";
        pass.ops.emplace_back(std::move(d));
    }
    plan.passes.push_back(std::move(pass));
    device.execute(plan);
    device.readPixels(*target_, pixels_);
    if (pixels_.size() !=
        static_cast<std::size_t>(k.width) * static_cast<std::size_t>(k.height) * 4) {
        error = fmt::format("the render device gave {} bytes for a {}x{} picture", pixels_.size(),
                            k.width, k.height);
        return false;
    }
    cv::Mat rgba(k.height, k.width, CV_8UC4, pixels_.data());
    cv::cvtColor(rgba, out, cv::COLOR_RGBA2BGR);
    return true;
}

} // namespace refit::ar
