// The OpenGL device executes frame plans and knows nothing of the world: its sources include
// plain render data and the backend's own headers only, never a component, the scene or the
// planner.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace refit::test {

TEST(GlDevice, IncludesNoComponentSceneOrPlannerHeader) {
    namespace fs = std::filesystem;
    const fs::path gl = fs::path(REFIT_SOURCE_DIR) / "app/platform/render/gl";
    std::vector<fs::path> files = {gl / "GlDevice.h", gl / "GlDevice.cpp"};
    for (const auto& entry : fs::directory_iterator(gl / "detail"))
        files.push_back(entry.path());
    const std::set<std::string> allowed = {"platform/core/Log.h",
                                           "platform/math/Types.h",
                                           "platform/render/FramePlan.h",
                                           "platform/render/Material.h",
                                           "platform/render/Mesh.h",
                                           "platform/render/RenderDevice.h",
                                           "platform/render/RenderImage.h",
                                           "platform/render/Shader.h",
                                           "platform/render/ShaderGlobals.h",
                                           "platform/render/ShaderSource.h",
                                           "platform/render/Texture.h",
                                           "platform/render/UiDrawList.h",
                                           "platform/render/gl/GlContext.h",
                                           "platform/render/gl/GlDevice.h",
                                           "platform/render/gl/detail/Gl.h",
                                           "platform/render/gl/detail/GlResources.h"};
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::size_t seen = 0;
    for (const auto& file : files) {
        std::ifstream in(file);
        ASSERT_TRUE(in) << file;
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, include))
                continue;
            ++seen;
            const std::string header = m[1].str();
            bool backend = header.rfind("platform/render/gl/", 0) == 0;
            EXPECT_TRUE(backend || allowed.count(header))
                << file.filename() << " includes " << header;
        }
    }
    EXPECT_GT(seen, 0u);
}

} // namespace refit::test
