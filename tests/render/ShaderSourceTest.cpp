// Every shader of the project, and the backend's own programs, compile as GLSL 3.30 core and as
// GLSL ES 3.00: checked with the reference compiler, without a GL context.

#include "support/TestWorld.h"

#include "platform/render/RegisterRender.h"
#include "platform/render/Shader.h"
#include "platform/render/ShaderLibrary.h"
#include "platform/render/ShaderSource.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace refit::test {

namespace {

// The result of one compiler run: ok reflects its exit status, output holds what it printed, or
// the reason it could not be started.
struct Compiled {
    bool ok = false;
    std::string output;
};

// Compiles one stage with glslangValidator; the stage comes from the file's extension.
Compiled compile(const std::string& source, ShaderStage stage, const std::string& name) {
    namespace fs = std::filesystem;
    // The process id separates test processes running at once. Only this folder is created, and
    // the path goes into a shell command as it is, so name must contain no slashes or spaces.
    fs::path dir = fs::temp_directory_path() / ("refit-glsl-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path file = dir / (name + (stage == ShaderStage::Vertex ? ".vert" : ".frag"));
    std::ofstream(file) << source;
    // popen hands back standard output only, so standard error is joined to it to keep every
    // diagnostic.
    std::string command = "glslangValidator " + file.string() + " 2>&1";
    Compiled out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {false, "cannot run glslangValidator"};
    char buffer[512];
    // Reads until the compiler closes its output, before pclose waits for it. A line longer than
    // the buffer arrives in parts that are simply appended.
    while (std::fgets(buffer, sizeof buffer, pipe))
        out.output += buffer;
    int status = ::pclose(pipe);
    // Zero means a normal exit with code 0; an exit with another code or an end by a signal counts
    // as a failed compile.
    out.ok = status == 0;
    fs::remove(file);
    return out;
}

const char* targetName(GlslTarget t) {
    return t == GlslTarget::Core330 ? "330core" : "300es";
}

} // namespace

class ShaderSourceTest : public WorldTest {
protected:
    ShaderSourceTest() { registerRender(TypeRegistry::instance()); }
};

TEST_F(ShaderSourceTest, EveryShaderCompilesForDesktopAndEsTargets) {
    // An ASSERT, so that a missing tool gives this one message and not a failure for each shader.
    ASSERT_EQ(std::system("glslangValidator -v > /dev/null 2>&1"), 0)
        << "glslangValidator is missing (Debian package glslang-tools, see scripts/setup.sh)";
    auto& library = ShaderLibrary::of(*world);
    auto names = library.names();
    // Guards the loops below, which would pass without checking anything if the library came back
    // empty.
    ASSERT_GE(names.size(), 10u);
    for (GlslTarget target : {GlslTarget::Core330, GlslTarget::Es300}) {
        for (const auto& name : names) {
            auto shader = library.find(name);
            for (int p = 0; p < shader->passCount(); ++p) {
                for (ShaderStage stage : {ShaderStage::Vertex, ShaderStage::Fragment}) {
                    std::string label =
                        name + " pass " + std::to_string(p) + " " + targetName(target);
                    std::string file = label;
                    // Makes the label fit for a file name: "Refit/Lit pass 0 330core" becomes
                    // "Refit_Lit_pass_0_330core". The label itself stays readable for the failure
                    // message.
                    for (char& ch : file)
                        if (ch == '/' || ch == ' ')
                            ch = '_';
                    // Both stages are compiled for each pass, so a pass without vertex code of its
                    // own still needs stageSource to give a complete vertex shader.
                    auto result = compile(
                        stageSource(shader->passes()[static_cast<std::size_t>(p)], stage, target),
                        stage, file);
                    EXPECT_TRUE(result.ok) << label << "\n" << result.output;
                }
            }
        }
        const std::pair<const char*, const char*> builtins[] = {
            {builtin::ImageVertex, builtin::CopyFragment},
            {builtin::LineVertex, builtin::LineFragment},
            {builtin::ImageVertex, builtin::UiFragment}};
        int i = 0;
        for (auto [vertex, fragment] : builtins) {
            // The number restarts for each target, and the target's name keeps the labels
            // distinct: builtin0_330core, then builtin0_300es. The two stages share a label, as
            // their files differ in extension.
            std::string label = "builtin" + std::to_string(i++) + "_" + targetName(target);
            auto v = compile(stageSource(vertex, ShaderStage::Vertex, target), ShaderStage::Vertex,
                             label);
            auto f = compile(stageSource(fragment, ShaderStage::Fragment, target),
                             ShaderStage::Fragment, label);
            EXPECT_TRUE(v.ok) << label << " vertex\n" << v.output;
            EXPECT_TRUE(f.ok) << label << " fragment\n" << f.output;
        }
    }
    // Catches problems that were logged during the run without failing a compile.
    EXPECT_TRUE(logTexts(LogLevel::Error).empty());
}

TEST(ShaderSource, TheTwoTargetsAreToldApart) {
    // One-dimensional textures exist in desktop GLSL only: the check must see that.
    const char* desktopOnly =
        "uniform sampler1D _Ramp;\nvoid main() { refit_Target = texture(_Ramp, 0.5); }\n";
    // The snippet neither states a version nor declares refit_Target, so it compiles only if
    // stageSource supplies them.
    auto core = compile(stageSource(desktopOnly, ShaderStage::Fragment, GlslTarget::Core330),
                        ShaderStage::Fragment, "ramp_core");
    auto es = compile(stageSource(desktopOnly, ShaderStage::Fragment, GlslTarget::Es300),
                      ShaderStage::Fragment, "ramp_es");
    // This success also proves that the compiler ran, without which the failure expected next
    // would say nothing about the source.
    EXPECT_TRUE(core.ok) << core.output;
    EXPECT_FALSE(es.ok);
}

} // namespace refit::test
