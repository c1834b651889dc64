#pragma once
// Command lists: drawing commands recorded by code and run by the renderer when
// a camera that the list is attached to reaches the list's event. Temporary
// images taken in a list are known by a property id (Shader::propertyToId), are
// published as global textures under that id, and go back to the pool when the
// camera has finished, unless the list released them earlier.

#include "platform/math/Types.h"
#include "platform/render/FramePlan.h"
#include "platform/render/RenderImage.h"
#include "platform/scene/Ref.h"

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace refit {

class Material;
class Renderer;

// Where a command reads or draws: the camera's own image, a temporary or global
// texture by property id, or a given render image.
struct RenderTargetId {
    enum class Kind { CameraTarget, Property, Image };
    Kind kind = Kind::CameraTarget;
    int propertyId = 0;
    std::shared_ptr<RenderImage> image;

    RenderTargetId() = default;
    RenderTargetId(int id) : kind(Kind::Property), propertyId(id) {}
    RenderTargetId(std::shared_ptr<RenderImage> i) : kind(Kind::Image), image(std::move(i)) {}
    static RenderTargetId cameraTarget() { return {}; }
};

class CommandList {
public:
    struct GetTemporary {
        int propertyId;
        RenderImageDesc desc;
    };
    struct ReleaseTemporary {
        int propertyId;
    };
    struct SetRenderTarget {
        RenderTargetId target;
    };
    struct ClearRenderTarget {
        bool depth;
        bool color;
        Rgba value;
    };
    struct DrawRenderer {
        Ref<Renderer> renderer;
        std::shared_ptr<Material> material;
        int subMesh;
        int pass;
    };
    struct Blit {
        RenderTargetId source;
        RenderTargetId destination;
        std::shared_ptr<Material> material;
        int pass;
        std::optional<PixelRect> scissor; // none: the whole destination
    };
    struct SetGlobalVector {
        int propertyId;
        Vec4 value;
    };
    struct SetGlobalFloat {
        int propertyId;
        float value;
    };
    using Command = std::variant<GetTemporary, ReleaseTemporary, SetRenderTarget, ClearRenderTarget,
                                 DrawRenderer, Blit, SetGlobalVector, SetGlobalFloat>;

    explicit CommandList(std::string name = {}) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    void clear() { commands_.clear(); }
    const std::vector<Command>& commands() const { return commands_; }
    std::size_t size() const { return commands_.size(); }
    // How many recorded commands are of kind C.
    template <class C>
    std::size_t count() const {
        std::size_t n = 0;
        for (auto& c : commands_)
            n += std::holds_alternative<C>(c) ? 1 : 0;
        return n;
    }

    // One line of text per command, for dumps and logs: "Blit _GlowPrePassTex -> _GlowBlurredTex".
    std::vector<std::string> describe() const;

    void getTemporaryImage(int propertyId, const RenderImageDesc& desc) {
        commands_.push_back(GetTemporary{propertyId, desc});
    }
    void releaseTemporaryImage(int propertyId) {
        commands_.push_back(ReleaseTemporary{propertyId});
    }
    void setRenderTarget(RenderTargetId target) {
        commands_.push_back(SetRenderTarget{std::move(target)});
    }
    void clearRenderTarget(bool depth, bool color, const Rgba& value) {
        commands_.push_back(ClearRenderTarget{depth, color, value});
    }
    // Draws one material slot's geometry of the renderer (subMesh) with the
    // material's pass
    // (-1: every pass). An empty renderer at run time is skipped.
    void drawRenderer(Renderer& renderer, std::shared_ptr<Material> material, int subMesh = 0,
                      int pass = -1);
    // With a scissor, only that rectangle of the destination is drawn.
    void blit(RenderTargetId source, RenderTargetId destination,
              std::shared_ptr<Material> material = nullptr, int pass = -1,
              std::optional<PixelRect> scissor = std::nullopt) {
        commands_.push_back(
            Blit{std::move(source), std::move(destination), std::move(material), pass, scissor});
    }
    void setGlobalColor(int propertyId, const Rgba& c) {
        commands_.push_back(SetGlobalVector{propertyId, {c.r, c.g, c.b, c.a}});
    }
    void setGlobalVector(int propertyId, const Vec4& v) {
        commands_.push_back(SetGlobalVector{propertyId, v});
    }
    void setGlobalFloat(int propertyId, float f) {
        commands_.push_back(SetGlobalFloat{propertyId, f});
    }

private:
    std::string name_;
    std::vector<Command> commands_;
};

} // namespace refit
