/*
 * Keeps a material's properties in one map per kind, keyed by name, so the same name may stand in
 * several maps at once. Getters never add an entry. Property setters create or replace one and
 * then raise the version, which tells a holder of an earlier number that the material has changed.
 */
#include "platform/render/Material.h"

#include "platform/render/Texture.h"

namespace refit {

namespace {
// Returns by value, so a fallback made for the call is fine to pass. The maps compare with
// std::less<>, which lets find take a string_view without building a string.
template <class Map, class T>
T lookup(const Map& m, std::string_view name, T fallback) {
    auto it = m.find(name);
    return it == m.end() ? fallback : it->second;
}
} // namespace

// A texture offset or scale alone does not count as a property.
bool Material::hasProperty(std::string_view name) const {
    return colors_.count(name) || floats_.count(name) || vectors_.count(name) ||
           textures_.count(name);
}

Rgba Material::color(std::string_view name) const {
    return lookup(colors_, name, Rgba{1, 1, 1, 1});
}
void Material::setColor(std::string_view name, const Rgba& c) {
    colors_[std::string(name)] = c;
    ++version_;
}
float Material::getFloat(std::string_view name) const {
    return lookup(floats_, name, 0.0f);
}
void Material::setFloat(std::string_view name, float v) {
    floats_[std::string(name)] = v;
    ++version_;
}
Vec4 Material::vector(std::string_view name) const {
    return lookup(vectors_, name, Vec4(0));
}
void Material::setVector(std::string_view name, const Vec4& v) {
    vectors_[std::string(name)] = v;
    ++version_;
}
std::shared_ptr<Texture> Material::texture(std::string_view name) const {
    return lookup(textures_, name, std::shared_ptr<Texture>());
}
void Material::setTexture(std::string_view name, std::shared_ptr<Texture> t) {
    textures_[std::string(name)] = std::move(t);
    ++version_;
}
Vec2 Material::textureOffset(std::string_view name) const {
    Vec4 t = lookup(textureTransforms_, name, Vec4(0, 0, 1, 1));
    return {t.x, t.y};
}
void Material::setTextureOffset(std::string_view name, const Vec2& offset) {
    // try_emplace leaves an existing entry as it is, so the scale set earlier survives. On a new
    // name, offset (0.5, 0) gives (0.5, 0, 1, 1).
    auto [it, added] = textureTransforms_.try_emplace(std::string(name), Vec4(0, 0, 1, 1));
    it->second.x = offset.x;
    it->second.y = offset.y;
    ++version_;
}
Vec2 Material::textureScale(std::string_view name) const {
    Vec4 t = lookup(textureTransforms_, name, Vec4(0, 0, 1, 1));
    return {t.z, t.w};
}
void Material::setTextureScale(std::string_view name, const Vec2& scale) {
    auto [it, added] = textureTransforms_.try_emplace(std::string(name), Vec4(0, 0, 1, 1));
    it->second.z = scale.x;
    it->second.w = scale.y;
    ++version_;
}

// Copies the property maps, but the textures in them stay shared through their pointers.
std::shared_ptr<Material> Material::copy() const {
    auto m = std::make_shared<Material>(*this);
    m->setAssetPath({});
    // The suffix is added once: a copy of "Wood (Instance)" keeps that name, and an unnamed
    // material stays unnamed.
    if (!name_.empty() && name_.find(" (Instance)") == std::string::npos)
        m->name_ = name_ + " (Instance)";
    m->version_ = 1;
    return m;
}

} // namespace refit
