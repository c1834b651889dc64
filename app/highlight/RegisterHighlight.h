#pragma once
// Registers the highlight components: the glow (camera and command-list variants) and the
// outlines.

namespace refit {
class TypeRegistry;
void registerHighlight(TypeRegistry& registry);
} // namespace refit
