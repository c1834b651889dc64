#pragma once
// The base of everything loaded from assets/: settings records, text resources, models, shaders,
// textures, animator controllers. Assets are shared: every reference to the same path sees the
// same instance.

#include <memory>
#include <string>

namespace refit {

class Asset {
public:
    virtual ~Asset() = default;
    // The path inside assets/ that the asset was loaded from; empty for assets made in code.
    const std::string& assetPath() const { return assetPath_; }
    void setAssetPath(std::string path) { assetPath_ = std::move(path); }

private:
    std::string assetPath_;
};

template <class T>
using AssetRef = std::shared_ptr<T>;

} // namespace refit
