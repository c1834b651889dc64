#pragma once
// The base of everything loaded from assets/: settings records, text resources, models, shaders,
// textures, animator controllers. Assets are shared: every reference to the same path sees the
// same instance.

#include <cstdint>
#include <memory>
#include <string>

namespace refit {

class Asset {
public:
    virtual ~Asset() = default;
    // The path inside assets/ that the asset was loaded from; empty for assets made in code.
    const std::string& assetPath() const { return assetPath_; }
    void setAssetPath(std::string path) { assetPath_ = std::move(path); }
    // True while something other than the asset itself holds one of its parts (a model's mesh
    // kept by a renderer): the store then keeps the asset, so that a later load of its path
    // gives the instance those parts came from rather than a second copy of them.
    virtual bool partsInUse() const { return false; }

    // A number never given out before in this process, for an asset's change counter: a cache
    // keyed by address and version (the device's copies, the physics shapes) then cannot take
    // a new asset at a freed one's address for the freed one.
    static std::uint64_t freshVersion();

private:
    std::string assetPath_;
};

template <class T>
using AssetRef = std::shared_ptr<T>;

} // namespace refit
