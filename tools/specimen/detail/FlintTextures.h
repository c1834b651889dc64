#pragma once
// The textures the specimen's materials carry, made by the generator: the ripples of a
// conchoidal fracture as a normal map centred on the point of percussion, and the chalky cortex's
// pitted relief and mottled colour, which tile. Each comes back as PNG bytes.

#include <cstdint>
#include <string>

namespace refit::specimen {

std::string rippleNormalMap(int size, std::uint64_t seed);
std::string cortexNormalMap(int size, std::uint64_t seed);
std::string cortexColourMap(int size, std::uint64_t seed);

} // namespace refit::specimen
