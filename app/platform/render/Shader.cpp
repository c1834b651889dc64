/*
 * Turns shader text into a Shader by walking it line by line, and keeps the process-wide table of
 * property ids. While parse runs, two pointers hold its state: the pass being described and the
 * section that receives code. Directives move these pointers or set values of the shader or the
 * pass, and code lines are appended to the open section, with included files spliced in
 * recursively. A fault on a line is thrown as AssetError with file and line; checks on the whole
 * shader follow at the end.
 */
#include "platform/render/Shader.h"

#include "platform/assets/AssetStore.h"

#include <fmt/format.h>

#include <filesystem>
#include <sstream>
#include <unordered_map>

namespace refit {

namespace {

std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> out;
    std::istringstream in{std::string(line)};
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// Includes nested deeper than this are taken for a cycle.
constexpr int MaxIncludeDepth = 8;

// The path in `#include "path"`; empty when the line does not quote one.
std::string includedPath(std::string_view line) {
    std::size_t open = line.find('"');
    // Without an opening quote close becomes npos too, so the next test covers either quote
    // missing; close == open + 1 is an empty pair of quotes.
    std::size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
    if (close == std::string_view::npos || close == open + 1)
        return {};
    // Only blanks may follow the closing quote; even a trailing // comment makes the line count as
    // unquoted.
    std::string_view rest = line.substr(close + 1);
    if (rest.find_first_not_of(" \t\r") != std::string_view::npos)
        return {};
    return std::string(line.substr(open + 1, close - open - 1));
}

// first is the index of the first non-blank character. It is tested before substr, which would
// throw out_of_range on the npos of a blank line.
bool isInclude(std::string_view line, std::size_t first) {
    return first != std::string_view::npos && line.substr(first).rfind("#include", 0) == 0;
}

// Appends the code of an included file to stage, its own includes expanded.
void appendInclude(std::string& stage, const std::string& from, std::string_view line,
                   const Shader::IncludeReader& include, int depth,
                   const std::function<void(const std::string&)>& fail) {
    // fail reports at the line of the #include and has to throw, because the code after each check
    // relies on the condition having held.
    std::string path = includedPath(line);
    if (path.empty())
        fail("#include needs a quoted file name");
    if (!include)
        fail(fmt::format("cannot include \"{}\": the shader was not read from the assets", path));
    // A file included by the shader itself has depth 0, so depths 0 to 7 are read and the ninth
    // level is refused. This is what ends the recursion when files include each other.
    if (depth >= MaxIncludeDepth)
        fail(fmt::format("#include \"{}\" nests more than {} deep (an include cycle?)", path,
                         MaxIncludeDepth));
    // Relative to the including file's folder: "../Lighting.glsl" in "shaders/fx/Blur.glsl"
    // becomes "shaders/Lighting.glsl".
    std::string resolved =
        (std::filesystem::path(from).parent_path() / path).lexically_normal().generic_string();
    std::string text;
    try {
        text = include(resolved);
    } catch (const std::exception& e) {
        fail(fmt::format("cannot include \"{}\": {}", path, e.what()));
    }
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string_view l = std::string_view(text).substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        std::size_t first = l.find_first_not_of(" \t\r");
        auto failHere = [&](const std::string& what) {
            throw AssetError(fmt::format("{}:{}: {}", resolved, lineNo, what));
        };
        // Only #include is interpreted here. Other lines, even a #pass, are copied as code.
        if (isInclude(l, first)) {
            appendInclude(stage, resolved, l, include, depth + 1, failHere);
            continue;
        }
        stage += l;
        stage += '\n';
    }
}

} // namespace

Shader Shader::parse(std::string_view text, const std::string& label,
                     const IncludeReader& include) {
    Shader s;
    std::string common;
    ShaderPass* pass = nullptr;
    std::string* stage = nullptr;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        throw AssetError(fmt::format("{}:{}: {}", label, lineNo, what));
    };
    std::size_t pos = 0;
    // The <= gives text ending in a newline one last empty line. Once a line runs to the end of
    // the text, pos is size + 1 and the loop stops.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        std::size_t first = line.find_first_not_of(" \t\r");
        // Conditionals and #define are GLSL's own and count as code. The tests go by prefix, so
        // #if also covers #ifdef and #ifndef.
        bool directive =
            first != std::string_view::npos && line[first] == '#' &&
            line.substr(first).rfind("#define", 0) != 0 &&
            line.substr(first).rfind("#if", 0) != 0 && line.substr(first).rfind("#else", 0) != 0 &&
            line.substr(first).rfind("#elif", 0) != 0 && line.substr(first).rfind("#endif", 0) != 0;
        if (!directive) {
            if (stage) {
                *stage += line;
                *stage += '\n';
            } else if (first != std::string_view::npos && line.substr(first).rfind("//", 0) != 0) {
                fail("code outside a #common, #vertex or #fragment section");
            }
            continue;
        }
        auto w = words(line.substr(first));
        const std::string& d = w[0];
        auto arg = [&](std::size_t i) -> const std::string& {
            if (w.size() <= i)
                fail(fmt::format("{} needs a value", d));
            return w[i];
        };
        // State lines are accepted while pass is set and stage is still null, which is the stretch
        // from #pass to its first #vertex or #fragment.
        auto passState = [&]() -> ShaderPass& {
            if (!pass || stage)
                fail(fmt::format("{} belongs after #pass, before its stages", d));
            return *pass;
        };
        if (d == "#include") {
            if (!stage)
                fail("#include belongs inside a #common, #vertex or #fragment section");
            appendInclude(*stage, label, line, include, 0, fail);
        } else if (d == "#shader") {
            // The name is cut from the line rather than taken from w[1], so that it may contain
            // spaces.
            std::string rest(line.substr(first + d.size()));
            auto b = rest.find_first_not_of(" \t");
            auto e = rest.find_last_not_of(" \t\r");
            if (b == std::string::npos)
                fail("#shader needs a name");
            s.name_ = rest.substr(b, e - b + 1);
        } else if (d == "#tag") {
            // A tag without a value is stored with an empty one, so hasTag still finds it. A
            // repeated tag keeps the last value.
            s.tags_[arg(1)] = w.size() > 2 ? w[2] : std::string();
        } else if (d == "#queue") {
            try {
                s.queue_ = std::stoi(arg(1));
            } catch (const std::exception&) {
                fail("#queue needs a whole number");
            }
        } else if (d == "#property") {
            // Words 0 and 1 are the directive and the name, so 3 to 6 words mean 1 to 4 numbers.
            // "#property _Dir 1 2" stores (1, 2, 0, 0).
            Vec4 v(0);
            if (w.size() < 3 || w.size() > 6)
                fail("#property needs a name and 1 to 4 numbers");
            for (std::size_t i = 2; i < w.size(); ++i) {
                try {
                    v[static_cast<int>(i - 2)] = std::stof(w[i]);
                } catch (const std::exception&) {
                    fail(fmt::format("#property {}: \"{}\" is not a number", w[1], w[i]));
                }
            }
            s.defaults_[w[1]] = v;
        } else if (d == "#common") {
            // Stages copy the common code when they open, so it has to be complete before the
            // first pass.
            if (pass)
                fail("#common belongs before the first #pass");
            stage = &common;
        } else if (d == "#pass") {
            // Growing the vector may move the earlier passes, so pass is taken anew and stage is
            // cleared; neither may keep pointing into the old storage.
            s.passes_.emplace_back();
            pass = &s.passes_.back();
            pass->name = w.size() > 1 ? w[1] : std::string();
            pass->firstLine = lineNo;
            stage = nullptr;
        } else if (d == "#vertex" || d == "#fragment") {
            if (!pass)
                fail(fmt::format("{} belongs inside a #pass", d));
            // The stage starts as a copy of the common code, which also discards what an earlier
            // section of the same kind in this pass had gathered.
            stage = d == "#vertex" ? &pass->vertex : &pass->fragment;
            *stage = common;
        } else if (d == "#cull") {
            auto& v = arg(1);
            auto& p = passState();
            if (v == "back")
                p.cull = CullMode::Back;
            else if (v == "front")
                p.cull = CullMode::Front;
            else if (v == "off")
                p.cull = CullMode::Off;
            else
                fail("#cull takes back, front or off");
        } else if (d == "#zwrite") {
            auto& v = arg(1);
            if (v != "on" && v != "off")
                fail("#zwrite takes on or off");
            passState().depthWrite = v == "on";
        } else if (d == "#ztest") {
            static const std::map<std::string, DepthTest, std::less<>> tests{
                {"less", DepthTest::Less},
                {"lequal", DepthTest::LessEqual},
                {"equal", DepthTest::Equal},
                {"greater", DepthTest::Greater},
                {"always", DepthTest::Always}};
            auto it = tests.find(arg(1));
            if (it == tests.end())
                fail("#ztest takes less, lequal, equal, greater or always");
            passState().depthTest = it->second;
        } else if (d == "#blend") {
            static const std::map<std::string, BlendMode, std::less<>> modes{
                {"off", BlendMode::Off},
                {"alpha", BlendMode::Alpha},
                {"add", BlendMode::Additive},
                {"premultiplied", BlendMode::Premultiplied}};
            auto it = modes.find(arg(1));
            if (it == modes.end())
                fail("#blend takes off, alpha, add or premultiplied");
            passState().blend = it->second;
        } else if (d == "#colormask") {
            auto& v = arg(1);
            // All channels start as true, so rgba has nothing to change and rgb only turns alpha
            // off.
            auto& p = passState();
            if (v == "none")
                p.colorWrite[0] = p.colorWrite[1] = p.colorWrite[2] = p.colorWrite[3] = false;
            else if (v == "rgb")
                p.colorWrite[3] = false;
            else if (v != "rgba")
                fail("#colormask takes rgba, rgb or none");
        } else if (d == "#version") {
            // Must come before the stage branch below, which would append the line as code behind
            // the version line that stageSource puts first.
            fail("the backend writes the #version line");
        } else if (stage) {
            // Preprocessor lines such as #extension belong to the GLSL code.
            *stage += line;
            *stage += '\n';
        } else {
            fail(fmt::format("unknown directive \"{}\"", d));
        }
    }
    if (s.name_.empty())
        throw AssetError(fmt::format("{}: the file has no #shader line", label));
    // Unique in the process, so that the device never takes a new shader for an old one.
    static std::uint64_t versions = 0;
    s.version_ = ++versions;
    if (s.passes_.empty())
        throw AssetError(fmt::format("{}: the shader has no #pass", label));
    // An empty vertex stage is allowed because stageSource substitutes ImageVertex; a fragment
    // stage has no such default. The pass number in the message counts from 0.
    for (std::size_t i = 0; i < s.passes_.size(); ++i)
        if (s.passes_[i].fragment.empty())
            throw AssetError(
                fmt::format("{}: pass {} has no #fragment stage", label, i));
    return s;
}

// Gives an empty string for a missing tag and for a tag without a value alike; hasTag tells them
// apart.
std::string Shader::tag(std::string_view key) const {
    auto it = tags_.find(key);
    return it == tags_.end() ? std::string() : it->second;
}

bool Shader::hasDefault(std::string_view property) const {
    return defaults_.find(property) != defaults_.end();
}

Vec4 Shader::defaultValue(std::string_view property) const {
    auto it = defaults_.find(property);
    return it == defaults_.end() ? Vec4(0) : it->second;
}

namespace {
// ids leads from name to id, and names leads back with the id as its index, so both must grow
// together. Slot 0 is taken from the start: the first registered name gets id 1, and propertyName
// answers unknown ids with entry 0.
struct PropertyNames {
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> names{""};
};
PropertyNames& propertyNames() {
    static PropertyNames names;
    return names;
}
} // namespace

int Shader::propertyToId(std::string_view name) {
    auto& n = propertyNames();
    auto it = n.ids.find(std::string(name));
    if (it != n.ids.end())
        return it->second;
    int id = static_cast<int>(n.names.size());
    n.names.emplace_back(name);
    n.ids.emplace(std::string(name), id);
    return id;
}

// The reference holds until propertyToId next adds a name, since the vector may then move its
// strings.
const std::string& Shader::propertyName(int id) {
    auto& n = propertyNames();
    if (id <= 0 || static_cast<std::size_t>(id) >= n.names.size())
        return n.names[0];
    return n.names[static_cast<std::size_t>(id)];
}

} // namespace refit
