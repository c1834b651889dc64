#pragma once
// Meshes made in code: a cube, a UV sphere and a quad, centred on the origin,
// with normals and texture coordinates. Scenes get them through the
// MeshPrimitive component; tests and benchmarks call these directly.

#include "platform/render/Mesh.h"

#include <memory>

namespace refit::primitives {

// An axis-aligned cube of the given edge length, with flat faces.
std::shared_ptr<Mesh> cube(float size = 1);
// A sphere of the given radius; segments around (at least 3) and rings from
// pole to pole (at least 2).
std::shared_ptr<Mesh> sphere(float radius = 0.5f, int segments = 24, int rings = 16);
// A square in the xy plane facing -z (towards a camera at the default
// placement).
std::shared_ptr<Mesh> quad(float size = 1);

} // namespace refit::primitives
