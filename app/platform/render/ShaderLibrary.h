#pragma once
// The shaders of the project by name: every *.glsl file under assets/shaders/,
// read on the first lookup, plus shaders added in code. A file that does not
// parse is reported in the log once (naming the file and line) and left out.

#include "platform/scene/Component.h"
#include "platform/scene/World.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace refit {

class Shader;

class ShaderLibrary : public WorldSystem {
public:
    explicit ShaderLibrary(World& world) : world_(world) {}
    static ShaderLibrary& of(World& world) { return world.system<ShaderLibrary>(); }

    // nullptr when no shader has this name.
    std::shared_ptr<Shader> find(std::string_view name);
    // Adds or replaces a shader under its own name.
    void add(std::shared_ptr<Shader> shader);
    std::vector<std::string> names();

private:
    void scan();
    World& world_;
    bool scanned_ = false;
    std::map<std::string, std::shared_ptr<Shader>, std::less<>> shaders_;
};

} // namespace refit
