#pragma once
// A world with a video player on clip 0 of the exhibit's clips, drawing into a raw image.

#include "platform/scene/Reflection.h"
#include "platform/video/RegisterVideo.h"
#include "platform/video/VideoPlayer.h"
#include "support/TestWorld.h"
#include "video/ClipCode.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace refit::test {

namespace fs = std::filesystem;

// Steps of an exactly representable length, so that times add up without rounding.
constexpr float Dt = 0.125f;

class VideoPlayerTest : public WorldTest {
protected:
    VideoPlayerTest() {
        registerVideo(TypeRegistry::instance());
        screen = &createObject("Screen").addComponent<RawImage>();
        player = &createObject("Video").addComponent<VideoPlayer>();
        player->targetRawImage = screen;
        player->setUrl("clips/clip0.mp4");
        // Clips made by the tests lie outside the assets folder, on a media folder of the
        // project, as a museum's large clips would.
        Project project = world->project();
        project.settings.mediaFolders = {scratchDir().string()};
        world->setProject(project);
    }

    static fs::path scratchDir() {
        return fs::temp_directory_path() / ("refit-video-test-" + std::to_string(::getpid()));
    }

    ClipCode shown() const { return readClipCode(*player->texture()); }

    // A scratch file for clips made by the test; removed with the fixture.
    fs::path scratchFile(const std::string& name, const std::string& bytes) {
        fs::path dir = scratchDir();
        fs::create_directories(dir);
        fs::path file = dir / name;
        std::ofstream(file, std::ios::binary) << bytes;
        scratch_.push_back(file);
        return file;
    }
    ~VideoPlayerTest() override {
        for (auto& f : scratch_)
            fs::remove(f);
    }

    RawImage* screen = nullptr;
    VideoPlayer* player = nullptr;

private:
    std::vector<fs::path> scratch_;
};

inline std::string clipBytes(const std::string& name) {
    std::ifstream in(fs::path(assetsDir()) / "clips" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace refit::test
