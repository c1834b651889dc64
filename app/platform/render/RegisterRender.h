#pragma once
// Registers the render module's component types (Camera, Light, MeshPrimitive),
// their enumerations, and the asset loaders of shaders (*.glsl), materials
// (*.mat.json) and textures (PNG, JPEG).
//
// A material file: {"shader": "Refit/Lit", "name": "Stone", "renderQueue": -1,
//   "colors": {"_Color": [r, g, b, a] or "#rrggbb"}, "floats": {"_Outline":
//   0.1}, "vectors": {"_Dir": [x, y, z, w]}, "textures": {"_MainTex":
//   "textures/stone.png"}, "textureOffsets": {"_MainTex": [u, v]},
//   "textureScales": {"_MainTex": [u, v]}}

namespace refit {
class TypeRegistry;
void registerRender(TypeRegistry& registry);
} // namespace refit
