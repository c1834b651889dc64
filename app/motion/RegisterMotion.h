#pragma once
// Registers the motion behaviours and the platform modules they rest on (tweens, input).

namespace refit {
class TypeRegistry;
void registerMotion(TypeRegistry& registry);
} // namespace refit
