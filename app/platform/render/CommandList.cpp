/*
 * Records mesh draws into a command list and turns the recorded commands into text for dumps and
 * logs. Nothing is drawn here: describe() reads commands_ in recording order and formats each
 * variant alternative with the helpers below. Those helpers give missing images, materials and
 * renderers a text of their own, so a list can be described at any time after recording.
 */
#include "platform/render/CommandList.h"

#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"

#include <fmt/format.h>

namespace refit {

// Keeps a Ref to the renderer, which describe() tests before it reads the name, and a shared
// pointer to the material, which keeps the material alive for as long as the command stays in the
// list.
void CommandList::drawRenderer(Renderer& renderer, std::shared_ptr<Material> material, int subMesh,
                               int pass) {
    commands_.push_back(DrawRenderer{Ref<Renderer>(renderer), std::move(material), subMesh, pass});
}

namespace {

// A property is shown by its name and an image by its size, such as "image 256x128", since its
// kind alone would not tell two images apart.
std::string targetText(const RenderTargetId& id) {
    switch (id.kind) {
    case RenderTargetId::Kind::CameraTarget:
        return "camera target";
    case RenderTargetId::Kind::Property:
        return Shader::propertyName(id.propertyId);
    case RenderTargetId::Kind::Image:
        return id.image ? fmt::format("image {}x{}", id.image->width(), id.image->height())
                        : std::string("no image");
    }
    // Reached only with a kind outside the enum; the text is then empty.
    return {};
}

const char* formatText(RenderImageFormat f) {
    switch (f) {
    case RenderImageFormat::Default:
        return "Default";
    case RenderImageFormat::ARGB32:
        return "ARGB32";
    case RenderImageFormat::R8:
        return "R8";
    case RenderImageFormat::ARGBHalf:
        return "ARGBHalf";
    case RenderImageFormat::Depth:
        return "Depth";
    }
    return "?";
}

// No material means a plain copy, so the pass is left out. Otherwise the pass is printed as
// recorded: -1 stands for every pass.
std::string materialText(const std::shared_ptr<Material>& m, int pass) {
    if (!m)
        return "copy";
    return fmt::format("{} pass {}", m->shaderName(), pass);
}

} // namespace

std::vector<std::string> CommandList::describe() const {
    std::vector<std::string> out;
    for (const auto& command : commands_) {
        // The generic lambda is compiled once per command type, and if constexpr keeps only the
        // branch whose fields that type has. A new command type without a branch here would
        // compile but add no line. A blit without material limited to a rectangle ends in "copy in
        // 10,20 64x32".
        std::visit(
            [&](const auto& c) {
                using C = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<C, GetTemporary>)
                    out.push_back(fmt::format("GetTemporary {} {}x{} depth {} {} aa {}",
                                              Shader::propertyName(c.propertyId), c.desc.width,
                                              c.desc.height, c.desc.depthBits,
                                              formatText(c.desc.format), c.desc.antiAliasing));
                else if constexpr (std::is_same_v<C, ReleaseTemporary>)
                    out.push_back("ReleaseTemporary " + Shader::propertyName(c.propertyId));
                else if constexpr (std::is_same_v<C, SetRenderTarget>)
                    out.push_back("SetRenderTarget " + targetText(c.target));
                else if constexpr (std::is_same_v<C, ClearRenderTarget>)
                    out.push_back(
                        fmt::format("ClearRenderTarget depth {} colour {} ({}, {}, {}, {})",
                                    c.depth, c.color, c.value.r, c.value.g, c.value.b, c.value.a));
                else if constexpr (std::is_same_v<C, DrawRenderer>)
                    out.push_back(fmt::format("DrawRenderer {} {}",
                                              c.renderer ? c.renderer->sceneObject().name()
                                                         : std::string("(gone)"),
                                              materialText(c.material, c.pass)));
                else if constexpr (std::is_same_v<C, Blit>)
                    out.push_back(fmt::format(
                        "Blit {} -> {} {}{}", targetText(c.source), targetText(c.destination),
                        materialText(c.material, c.pass),
                        c.scissor ? fmt::format(" in {},{} {}x{}", c.scissor->x, c.scissor->y,
                                                c.scissor->width, c.scissor->height)
                                  : std::string()));
                else if constexpr (std::is_same_v<C, SetGlobalVector>)
                    out.push_back(fmt::format("SetGlobalVector {} ({}, {}, {}, {})",
                                              Shader::propertyName(c.propertyId), c.value.x,
                                              c.value.y, c.value.z, c.value.w));
                else if constexpr (std::is_same_v<C, SetGlobalFloat>)
                    out.push_back(fmt::format("SetGlobalFloat {} {}",
                                              Shader::propertyName(c.propertyId), c.value));
            },
            command);
    }
    return out;
}

} // namespace refit
