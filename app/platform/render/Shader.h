#pragma once
// Shaders: project assets written in GLSL with a few directives, registered
// under their names (ShaderLibrary finds them), with tags that replacement
// rendering matches, a render queue, property defaults and one or more passes
// with their render state. The file format:
//
//     #shader Hidden/Blur              the name materials and lookups use
//     #tag Glowable True               any number of tags
//     #queue 2000                      below 2500 opaque, from 2500 on
//     transparent #property _GlowColor 0 0 0 0     a default for a property no
//     material sets (1 to 4 numbers) #common                          code
//     shared by both stages of the passes that follow #pass starts a pass; its
//     state lines follow #cull back|front|off   #zwrite on|off   #ztest
//     less|lequal|equal|greater|always #blend off|alpha|add|premultiplied
//     #colormask rgba|rgb|none #vertex / #fragment              the two stages
//     #include "Lighting.glsli"        code shared between shaders, inside a section
//     (a pass without #vertex is a full-screen
//                                      image pass with the standard one)
//
// The backend prepends the version line, the standard uniforms (refit_Model,
// refit_View, refit_Projection, refit_MVP, refit_NormalMatrix, refit_LightDir,
// refit_LightColor, refit_Ambient, refit_CameraPos, refit_ScreenParams) and the
// vertex inputs refit_Position, refit_Normal, refit_UV; fragment stages write
// refit_Target. Image passes get v_uv.

#include "platform/assets/Asset.h"
#include "platform/math/Types.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace refit {

enum class CullMode { Back, Front, Off };
enum class DepthTest { Less, LessEqual, Equal, Greater, Always };
enum class BlendMode { Off, Alpha, Additive, Premultiplied };

struct ShaderPass {
    std::string name;
    std::string vertex; // empty: the standard image-pass vertex stage
    std::string fragment;
    CullMode cull = CullMode::Back;
    DepthTest depthTest = DepthTest::LessEqual;
    bool depthWrite = true;
    BlendMode blend = BlendMode::Off;
    bool colorWrite[4] = {true, true, true, true};
    int firstLine = 0; // where the pass starts in its file, for compile errors
};

class Shader : public Asset {
public:
    // Reads an included file by its asset path; throws when it cannot.
    using IncludeReader = std::function<std::string(const std::string& assetPath)>;

    // Parses shader text. Throws AssetError naming the label (the file's asset path)
    // and line of the fault. `#include "file"` inside a section inserts the file's
    // code there, the path taken from the including file's folder and read with
    // include; an included file holds code and further includes only.
    static Shader parse(std::string_view text, const std::string& label,
                        const IncludeReader& include = {});

    const std::string& name() const { return name_; }
    // The value of a tag; empty when the shader has none of that name.
    std::string tag(std::string_view key) const;
    bool hasTag(std::string_view key) const { return tags_.find(key) != tags_.end(); }
    const std::map<std::string, std::string, std::less<>>& tags() const { return tags_; }
    int renderQueue() const { return queue_; }
    const std::vector<ShaderPass>& passes() const { return passes_; }
    int passCount() const { return static_cast<int>(passes_.size()); }
    // The default of a property no material sets, padded with zeros; has() false
    // when none.
    bool hasDefault(std::string_view property) const;
    Vec4 defaultValue(std::string_view property) const;
    // Different for every parse in the process: the backend keys its programs by it.
    std::uint64_t version() const { return version_; }

    // Process-wide identifiers of property names: the same name always gives the
    // same id.
    static int propertyToId(std::string_view name);
    // The name of an id; empty for an unknown id.
    static const std::string& propertyName(int id);

private:
    std::string name_;
    std::map<std::string, std::string, std::less<>> tags_;
    std::map<std::string, Vec4, std::less<>> defaults_;
    int queue_ = 2000;
    std::vector<ShaderPass> passes_;
    std::uint64_t version_ = 1;
};

} // namespace refit
