#include "support/TestWorld.h"

#include "platform/scene/HeapTrim.h"
#include "platform/scene/SceneFile.h"

#include <fstream>
#include <memory>
#include <vector>

#include <unistd.h>

using namespace refit;
using namespace refit::test;

namespace {

class HeapTrimTest : public WorldTest {
protected:
    void load() { world->addScene(SceneFile::parse(*world, R"({"objects": []})", "t.json")); }
};

TEST_F(HeapTrimTest, OneTrimFollowsEachLoadOnceItsFirstFramesAreDrawn) {
    HeapTrim& trim = HeapTrim::install(*world);
    std::vector<std::int64_t> at;
    trim.setTrim([&] { at.push_back(world->frameCount()); });
    const std::int64_t after = HeapTrim::FramesAfterLoad;
    stepFrames(10); // the scene already there when installed
    load();         // between frames 10 and 11
    stepFrames(10);
    load(); // two loads close together: one trim, after the second
    step();
    load();
    stepFrames(10);
    EXPECT_EQ(at, (std::vector<std::int64_t>{after, 10 + after, 21 + after}));
    EXPECT_EQ(trim.trims(), 3);
}

#if !defined(__SANITIZE_ADDRESS__)
long residentBytes() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

TEST_F(HeapTrimTest, TheDefaultTrimGivesFreedHeapPagesBack) {
    HeapTrim::install(*world);
    // 64 MB in blocks small enough for the heap proper, touched, all freed but the last, which
    // keeps the heap from shrinking at its top: the freed pages stay resident until a trim.
    constexpr std::size_t Block = 16 * 1024, Count = 4096;
    std::vector<std::unique_ptr<char[]>> blocks;
    for (std::size_t i = 0; i < Count; ++i) {
        blocks.push_back(std::make_unique<char[]>(Block));
        blocks.back()[Block / 2] = 1;
    }
    for (std::size_t i = 0; i + 1 < Count; ++i)
        blocks[i].reset();
    const long before = residentBytes();
    stepFrames(static_cast<int>(HeapTrim::FramesAfterLoad));
    EXPECT_GT(before - residentBytes(), 32L * 1024 * 1024);
}
#endif

} // namespace
