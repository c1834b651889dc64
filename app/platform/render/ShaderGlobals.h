#pragma once
// Global shader properties: values every shader sees where no material sets them. Graphics
// holds the world's; a frame plan carries copies of them as they stood when each draw was
// planned, so that a backend reads them without reaching into the world.

#include "platform/math/Types.h"

#include <memory>
#include <unordered_map>

namespace refit {

class Texture;

struct ShaderGlobals {
    std::unordered_map<int, Vec4> vectors;
    std::unordered_map<int, float> floats;
    std::unordered_map<int, std::shared_ptr<Texture>> textures;

    // nullptr when the property is not set.
    const Vec4* vector(int id) const {
        auto it = vectors.find(id);
        return it == vectors.end() ? nullptr : &it->second;
    }
    const float* scalar(int id) const {
        auto it = floats.find(id);
        return it == floats.end() ? nullptr : &it->second;
    }
    std::shared_ptr<Texture> texture(int id) const {
        auto it = textures.find(id);
        return it == textures.end() ? nullptr : it->second;
    }
};

} // namespace refit
