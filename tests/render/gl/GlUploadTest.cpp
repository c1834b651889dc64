// What the device keeps of CPU data: a texture that changes every frame (a camera picture) shows
// each new picture, also once it is streamed in place and when its size changes; a texture that
// releases its pixels after upload stays drawn; a dead texture's storage goes before the next new
// one is uploaded; a read-back into a buffer kept between frames takes each image's size; meshes
// keep their sub-mesh ranges and their lighting in the device's compact vertex format, and a
// mesh that releases its normals and texture coordinates after upload stays drawn as it was.

#include "render/RenderFixture.h"

#include "platform/render/FramePlan.h"
#include "platform/render/gl/GlDevice.h"

namespace refit::test {
namespace {

class GlUploadTest : public RenderTest {};

TEST_F(GlUploadTest, AChangingTextureShowsEachNewPictureWhateverItsSize) {
    Camera& cam = addCamera("Main Camera", {0, 0, 0, 1});
    auto picture = std::make_shared<Texture>(4, 4);
    cam.backgroundTexture = picture;
    struct Case {
        int size;
        std::uint8_t r, g, b;
    };
    // The first upload, the first change (storage made for streaming), a change in place, a
    // new size, and a change in place at that size.
    const Case cases[] = {
        {4, 255, 0, 0}, {4, 0, 255, 0}, {4, 0, 0, 255}, {8, 255, 255, 0}, {8, 0, 255, 255}};
    for (const Case& c : cases) {
        if (picture->width() != c.size)
            picture->resize(c.size, c.size);
        auto& px = picture->editPixels();
        for (std::size_t i = 0; i < px.size(); i += 4)
            px[i] = c.r, px[i + 1] = c.g, px[i + 2] = c.b, px[i + 3] = 255;
        frame();
        Pixel p = at(Width / 2, Height / 2);
        EXPECT_EQ(p.r, c.r) << "size " << c.size;
        EXPECT_EQ(p.g, c.g) << "size " << c.size;
        EXPECT_EQ(p.b, c.b) << "size " << c.size;
    }
}

// A picture that gives up its CPU pixels once uploaded keeps being drawn from the device's copy,
// keeps its size, and shows new pixels set after the release; one that did not ask keeps its own.
TEST_F(GlUploadTest, ATextureReleasedAfterUploadStaysDrawnAndTakesNewPixels) {
    Camera& cam = addCamera("Main Camera", {0, 0, 0, 1});
    auto fill = [](Texture& t, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        auto& px = t.editPixels();
        for (std::size_t i = 0; i < px.size(); i += 4)
            px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = 255;
    };
    auto expectCentre = [&](int r, int g, int b, const char* when) {
        Pixel p = at(Width / 2, Height / 2);
        EXPECT_EQ(p.r, r) << when;
        EXPECT_EQ(p.g, g) << when;
        EXPECT_EQ(p.b, b) << when;
    };
    auto kept = std::make_shared<Texture>(4, 4);
    fill(*kept, 0, 0, 255);
    cam.backgroundTexture = kept;
    frame();
    EXPECT_FALSE(kept->pixelsReleased());
    EXPECT_EQ(kept->pixels().size(), 4u * 4 * 4);

    auto picture = std::make_shared<Texture>(4, 4);
    fill(*picture, 255, 0, 0);
    picture->setReleaseAfterUpload(true);
    EXPECT_FALSE(picture->pixelsReleased()) << "nothing is released before an upload";
    cam.backgroundTexture = picture;
    frame();
    EXPECT_TRUE(picture->pixelsReleased());
    EXPECT_TRUE(picture->pixels().empty());
    EXPECT_EQ(picture->width(), 4);
    EXPECT_EQ(picture->height(), 4);
    for (int i = 0; i < 3; ++i)
        frame(); // later frames (and their garbage collection) draw the device's copy
    expectCentre(255, 0, 0, "after the release");

    fill(*picture, 0, 255, 0);
    EXPECT_EQ(picture->pixels().size(), 4u * 4 * 4) << "pixels set again have the whole size";
    frame();
    expectCentre(0, 255, 0, "pixels set again");
    EXPECT_TRUE(picture->pixelsReleased());
}

// A scene that swaps its pictures within a frame (a new camera view's cards) holds one set, not
// both; the picture drawn after the swap is the new one, drawn from the device's copy.
TEST_F(GlUploadTest, ADeadTexturesStorageGoesBeforeTheNextNewOneIsUploaded) {
    GlDevice& device = GlDevice::instance();
    RenderImage target(RenderImageDesc{4, 4, 0});
    auto draw = [&](const std::shared_ptr<Texture>& picture) {
        FramePlan plan;
        RenderPass pass;
        pass.target = &target;
        pass.width = pass.height = 4;
        plan::Background background;
        background.texture = picture;
        pass.ops.emplace_back(std::move(background));
        plan.passes.push_back(std::move(pass));
        device.execute(plan);
    };
    auto solid = [](std::uint8_t r, std::uint8_t g) {
        auto t = std::make_shared<Texture>(4, 4);
        auto& px = t->editPixels();
        for (std::size_t i = 0; i < px.size(); i += 4)
            px[i] = r, px[i + 1] = g, px[i + 2] = 0, px[i + 3] = 255;
        t->setReleaseAfterUpload(true);
        return t;
    };
    device.collectGarbage(); // what earlier tests left
    auto old = solid(255, 0);
    draw(old);
    const std::size_t held = device.textureCount();
    old.reset();
    auto next = solid(0, 255);
    draw(next);
    EXPECT_EQ(device.textureCount(), held) << "the dead picture's storage is still held";
    draw(next);
    std::vector<std::uint8_t> px = device.readPixels(target);
    ASSERT_EQ(px.size(), 4u * 4 * 4);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 255);
    EXPECT_TRUE(next->pixelsReleased());
}

TEST_F(GlUploadTest, AReadBackIntoAKeptBufferTakesEachImagesSizeWithRowsFromTheTop) {
    GlDevice& device = GlDevice::instance();
    auto picture = std::make_shared<Texture>(4, 2);
    auto& px = picture->editPixels();
    for (std::size_t i = 0; i < px.size(); i += 4) // the top row red, the bottom row green
        px[i] = i < 16 ? 255 : 0, px[i + 1] = i < 16 ? 0 : 255, px[i + 2] = 0, px[i + 3] = 255;
    std::vector<std::uint8_t> kept(100, 7); // a buffer from an earlier, larger read
    for (int height : {2, 1}) {
        RenderImage target(RenderImageDesc{4, height, 0});
        FramePlan plan;
        RenderPass pass;
        pass.target = &target;
        pass.width = 4;
        pass.height = height;
        plan::Background background;
        background.texture = picture;
        pass.ops.emplace_back(std::move(background));
        plan.passes.push_back(std::move(pass));
        device.execute(plan);
        device.readPixels(target, kept);
        ASSERT_EQ(kept.size(), 4u * static_cast<std::size_t>(height) * 4) << height;
        if (height == 2) {
            EXPECT_EQ(kept[0], 255) << "the top row first";
            EXPECT_EQ(kept[kept.size() - 3], 255) << "the bottom row last";
        }
    }
}

TEST_F(GlUploadTest, SubMeshRangesAndLightingSurviveTheCompactVertices) {
    addCamera();
    // Two quads side by side in one mesh, one sub-mesh each, an unlit and a lit material.
    auto mesh = std::make_shared<Mesh>();
    for (float x : {-1.2f, 0.2f})
        for (Vec2 corner : {Vec2(0, -0.5f), Vec2(1, -0.5f), Vec2(1, 0.5f), Vec2(0, 0.5f)}) {
            mesh->positions.push_back({x + corner.x, corner.y, 0});
            mesh->normals.push_back({0, 0, -1});
            mesh->uvs.push_back(corner);
        }
    mesh->indices = {0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6};
    mesh->subMeshes = {{0, 6}, {6, 6}};
    mesh->changed();
    auto& o = createObject("Pair");
    o.addComponent<MeshFilter>().mesh = mesh;
    auto unlit = std::make_shared<Material>("Refit/Unlit");
    unlit->setColor({1, 0, 0, 1});
    auto lit = std::make_shared<Material>("Refit/Lit");
    lit->setColor({0, 1, 0, 1});
    o.addComponent<MeshRenderer>().setSharedMaterials({unlit, lit});
    frame();
    int lx = 0, ly = 0, rx = 0, ry = 0;
    const Camera& cam = *world->findComponents<Camera>().front();
    project(cam, {-0.7f, 0, 0}, lx, ly);
    project(cam, {0.7f, 0, 0}, rx, ry);
    Pixel left = at(lx, ly), right = at(rx, ry);
    EXPECT_EQ(left.r, 255);
    EXPECT_EQ(left.g, 0);
    EXPECT_EQ(right.r, 0);
    // Lit facing the camera: brighter than the ambient light alone would make it.
    EXPECT_GT(right.g, 100);
    EXPECT_EQ(at(Width / 2, Height / 2).g, 0) << "the gap between the quads";
}

TEST_F(GlUploadTest, AMeshThatReleasesItsAttributesAfterUploadStaysDrawnAsItWas) {
    addCamera();
    // A lit quad with a two-colour picture across it: lighting needs the normals, the picture
    // the texture coordinates.
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Quad";
    for (Vec2 corner : {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)}) {
        mesh->positions.push_back({corner.x - 0.5f, corner.y - 0.5f, 0});
        mesh->normals.push_back({0, 0, -1});
        mesh->uvs.push_back(corner);
    }
    mesh->indices = {0, 2, 1, 0, 3, 2};
    mesh->changed();
    mesh->setReleaseAfterUpload(true);
    auto picture = std::make_shared<Texture>(2, 1);
    picture->editPixels() = {255, 0, 0, 255, 0, 0, 255, 255};
    auto material = std::make_shared<Material>("Refit/Lit");
    material->setTexture("_MainTex", picture);
    auto& o = createObject("Quad");
    o.addComponent<MeshFilter>().mesh = mesh;
    o.addComponent<MeshRenderer>().setSharedMaterial(material);
    frame();
    const std::vector<std::uint8_t> first = pixels.pixels();
    EXPECT_TRUE(mesh->attributesReleased());
    EXPECT_TRUE(mesh->normals.empty());
    EXPECT_TRUE(mesh->uvs.empty());
    EXPECT_EQ(mesh->positions.size(), 4u) << "physics and framing read the positions";
    const Camera& cam = *world->findComponents<Camera>().front();
    int lx = 0, ly = 0, rx = 0, ry = 0;
    project(cam, {-0.25f, 0, 0}, lx, ly);
    project(cam, {0.25f, 0, 0}, rx, ry);
    EXPECT_GT(at(lx, ly).r, 100);
    EXPECT_GT(at(rx, ry).b, 100);

    frame();
    EXPECT_EQ(pixels.pixels(), first) << "drawn from the device's copy";
    // Edited afterwards: the uploaded quad stays, and the edit is reported once.
    clearLog();
    mesh->positions[2] = {2, 2, 0};
    mesh->changed();
    frame();
    frame();
    EXPECT_EQ(pixels.pixels(), first);
    auto errors = logTexts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"Quad\" was changed after its upload"), std::string::npos)
        << errors[0];
}

} // namespace
} // namespace refit::test
