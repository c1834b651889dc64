#pragma once
// Small glTF files made in the tests: a triangle tree whose parts each test can break.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace refit::test {

// Base64 of bytes, for data URIs.
std::string base64(const std::vector<std::uint8_t>& bytes);

// The bytes of the triangle buffer: positions (0,0,0) (1,0,0) (0,1,0), then the indices 0 1 2.
std::vector<std::uint8_t> triangleBuffer();

// A scene node "Root" (translation 1 2 3) with the children "Tri" (the triangle; rotation 90
// degrees about z, scale 2) and "Placed" (a matrix: translation 4 5 6, scale 3), a material
// "Red" with base colour (1, 0, 0, 0.5). The buffer is embedded as a data URI.
nlohmann::json triangleGltf();

// A 2x1 PNG: an opaque red pixel, then a half-transparent blue one.
std::string twoPixelPngBase64();

// The binary container of json with bin as its buffer.
std::string glb(const nlohmann::json& json, const std::vector<std::uint8_t>& bin);

} // namespace refit::test
