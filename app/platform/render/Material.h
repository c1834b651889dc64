#pragma once
// Materials: a shader found by name and named properties (colours, floats, vectors, textures
// and texture offsets). Renderers share materials; a renderer's own copy, made on request,
// changes that renderer only.

#include "platform/assets/Asset.h"
#include "platform/math/Types.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace refit {

class Texture;

class Material : public Asset {
public:
    explicit Material(std::string shaderName = "Refit/Lit") : shaderName_(std::move(shaderName)) {}

    const std::string& shaderName() const { return shaderName_; }
    void setShaderName(std::string name) {
        shaderName_ = std::move(name);
        ++version_;
    }
    // The render queue: below 2500 opaque, from 2500 on transparent; -1 takes the shader's.
    int renderQueue() const { return renderQueue_; }
    void setRenderQueue(int queue) {
        renderQueue_ = queue;
        ++version_;
    }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // Reading a property the material does not have gives the default (white, 0, no texture).
    bool hasProperty(std::string_view name) const;
    Rgba color(std::string_view name = "_Color") const;
    void setColor(std::string_view name, const Rgba& c);
    void setColor(const Rgba& c) { setColor("_Color", c); }
    float getFloat(std::string_view name) const;
    void setFloat(std::string_view name, float v);
    Vec4 vector(std::string_view name) const;
    void setVector(std::string_view name, const Vec4& v);
    std::shared_ptr<Texture> texture(std::string_view name) const;
    void setTexture(std::string_view name, std::shared_ptr<Texture> t);
    Vec2 textureOffset(std::string_view name) const;
    void setTextureOffset(std::string_view name, const Vec2& offset);
    Vec2 textureScale(std::string_view name) const;
    void setTextureScale(std::string_view name, const Vec2& scale);

    const std::map<std::string, Rgba, std::less<>>& colors() const { return colors_; }
    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
    const std::map<std::string, Vec4, std::less<>>& vectors() const { return vectors_; }
    const std::map<std::string, std::shared_ptr<Texture>, std::less<>>& textures() const {
        return textures_;
    }

    // A copy with the same shader and properties, not shared with anyone.
    std::shared_ptr<Material> copy() const;
    std::uint64_t version() const { return version_; }

private:
    std::string shaderName_;
    std::string name_;
    int renderQueue_ = -1;
    std::map<std::string, Rgba, std::less<>> colors_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Vec4, std::less<>> vectors_;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
    std::map<std::string, Vec4, std::less<>> textureTransforms_; // offset xy, scale zw
    std::uint64_t version_ = 1;
};

} // namespace refit
