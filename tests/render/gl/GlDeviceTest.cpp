// The OpenGL device executes frame plans and knows nothing of the world: its sources include
// plain render data and the backend's own headers only, never a component, the scene or the
// planner. A frame of more triangles than the device sends at once is drawn whole and in order.

#include "render/RenderFixture.h"

#include "platform/render/gl/GlDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace refit::test {

// Reads the device's sources as text and checks every quoted include, so a forbidden dependency
// fails here even though it would compile.
TEST(GlDevice, IncludesNoComponentSceneOrPlannerHeader) {
    namespace fs = std::filesystem;
    const fs::path gl = fs::path(REFIT_SOURCE_DIR) / "app/platform/render/gl";
    std::vector<fs::path> files = {gl / "GlDevice.h", gl / "GlDevice.cpp"};
    // The detail folder is listed at run time, so a new file in it is checked without being named
    // here.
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
    // Group 1 is the path between the quotes; spaces around the # are allowed, and includes in
    // angle brackets do not match. The raw string needs its own delimiter because the pattern
    // contains a closing parenthesis followed by a quote.
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::size_t seen = 0;
    for (const auto& file : files) {
        std::ifstream in(file);
        // A file that was moved or cannot be read must fail, or it would pass as one without
        // includes.
        ASSERT_TRUE(in) << file;
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, include))
                continue;
            ++seen;
            const std::string header = m[1].str();
            // rfind with position 0 can match at the start only, which makes this a test for the
            // prefix.
            bool backend = header.rfind("platform/render/gl/", 0) == 0;
            EXPECT_TRUE(backend || allowed.count(header))
                << file.filename() << " includes " << header;
        }
    }
    // If the pattern matched nothing at all, the loop would pass without having checked an
    // include.
    EXPECT_GT(seen, 0u);
}

class GlDeviceDrawing : public RenderTest {};

TEST_F(GlDeviceDrawing, AFrameOfManyPiecesOfTrianglesIsDrawnWholeAndInOrder) {
    // A grid of tiny triangles over the whole view, some three pieces' worth in one mesh and
    // again in a second, then a quad in front: each draw lands whole, later ones over earlier.
    addCamera("Main Camera", {0, 0, 1, 1});
    const int columns = 200;
    // Each cell has two triangles, so three pieces need 3 / 2 of a piece in cells; the + 1 makes
    // up for the rounding down. With pieces of 10000 triangles this would give 76 rows and 30400
    // triangles.
    const int rows = static_cast<int>(GlDevice::TrianglesPerPiece * 3 / 2 / columns) + 1;
    auto grid = [&] {
        auto mesh = std::make_shared<Mesh>();
        for (int y = 0; y <= rows; ++y)
            for (int x = 0; x <= columns; ++x) {
                // One more vertex than cells in each direction: 201 to a row, spread over x from
                // -4 to 4 and y from -3 to 3.
                mesh->positions.push_back({-4 + 8.0f * x / columns, -3 + 6.0f * y / rows, 0});
                mesh->normals.push_back({0, 0, -1});
            }
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {
                // i is the cell's lower left corner and up the vertex above it, one row of 201
                // further on. For x = 0, y = 1 they are 201 and 402, giving the triangles 201,
                // 402, 202 and 202, 402, 403.
                auto i = static_cast<std::uint32_t>(y * (columns + 1) + x);
                auto up = i + static_cast<std::uint32_t>(columns + 1);
                mesh->indices.insert(mesh->indices.end(), {i, up, i + 1, i + 1, up, up + 1});
            }
        mesh->changed();
        return mesh;
    };
    addShape("Red Grid", grid(), {0, 0, 0}, {1, 0, 0, 1}, "Refit/Unlit");
    // The camera is at z = -5, so this grid lies behind the red one and must stay hidden although
    // it is added later.
    addShape("Green Grid", grid(), {0, 0, 0.5f}, {0, 1, 0, 1}, "Refit/Unlit");
    auto quad = std::make_shared<Mesh>();
    quad->positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    quad->normals.assign(4, Vec3(0, 0, -1));
    // Wound the same way as the grid's triangles, clockwise with x to the right and y up.
    quad->indices = {0, 2, 1, 0, 3, 2};
    quad->changed();
    addShape("White Quad", quad, {0, 0, -1}, {1, 1, 1, 1}, "Refit/Unlit");
    frame();
    // Points near the four corners and one left of the quad, far enough apart to reveal a lost
    // piece: a gap in the red grid would show green or the blue background, and neither has any
    // red.
    for (auto [x, y] : {std::pair{2, 2}, std::pair{Width - 3, 2}, std::pair{2, Height - 3},
                        std::pair{Width - 3, Height - 3}, std::pair{Width / 4, Height / 2}}) {
        Pixel p = at(x, y);
        EXPECT_EQ(p.r, 255) << "the nearer grid at " << x << ", " << y;
        EXPECT_EQ(p.g, 0) << "the nearer grid at " << x << ", " << y;
    }
    Pixel centre = at(Width / 2, Height / 2);
    // Only white has both green and blue at full strength: the grids lack blue and the background
    // lacks green.
    EXPECT_EQ(centre.g, 255) << "the quad in front";
    EXPECT_EQ(centre.b, 255) << "the quad in front";
}

} // namespace refit::test
