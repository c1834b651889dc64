/*
 * Checks the reader that decodes a clip's sound in one language and hands out a given number of
 * samples from a given time. Reads that follow on from each other must join without a seam, and
 * reads after a jump must match those of a freshly opened reader. Past the end there is silence,
 * and a clip that cannot be opened throws with a reason.
 */
#include "refit/ClipSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace refit::host {
namespace {

// At 30 frames a second this makes 22050 / 30 = 735 samples a frame, the count used in the reads
// below.
constexpr int Rate = 22050;

std::string clip() {
    return std::string("file:") + REFIT_ASSETS_DIR + "/clips/clip0.mp4";
}

// Gives 1 for the same waveform at any loudness and 0 when either side is silent. Samples before
// `from` are skipped, and the comparison ends with the shorter sound.
double correlation(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b,
                   std::size_t from) {
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = from; i < a.size() && i < b.size(); ++i) {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

TEST(ClipSound, FrameAfterFrameReadsHaveNoSeamsWhateverTheTimesRounding) {
    ClipSound whole(clip(), "file", "eng", Rate);
    std::vector<std::int16_t> once = whole.read(2.5, 735 * 12);
    ClipSound frames(clip(), "file", "eng", Rate);
    std::vector<std::int16_t> joined;
    float time = 2.5f;
    // Rounding moves the summed time slightly off the exact sample position. Taken literally it
    // could repeat or drop a sample where two reads meet.
    for (int i = 0; i < 12; ++i, time += 1.0f / 30) { // a player's time, summed in floats
        std::vector<std::int16_t> part = frames.read(time, 735);
        joined.insert(joined.end(), part.begin(), part.end());
    }
    EXPECT_EQ(joined, once);
    // Two silent reads would be equal too, so the peak level shows there was sound to compare.
    double level = 0;
    for (std::int16_t s : once)
        level = std::max(level, std::abs(static_cast<double>(s)));
    EXPECT_GT(level, 1000) << "the narration is heard there";
}

TEST(ClipSound, AJumpBackOrFarAheadReadsWhatAFreshStartReads) {
    const double at = 5.4; // in the narration's second sentence
    const std::size_t count = Rate / 2;
    std::vector<std::int16_t> fresh = ClipSound(clip(), "file", "eng", Rate).read(at, count);
    struct Case {
        const char* what;
        double before;
    };
    // One start behind the reader's position, one far ahead of it and one half a second ahead.
    for (Case c : {Case{"back from later", 8.0}, Case{"far ahead of the start", 0.0},
                   Case{"just before", at - 0.5}}) {
        ClipSound sound(clip(), "file", "eng", Rate);
        // Moves the reader to the earlier position; the samples themselves are not needed.
        sound.read(c.before, 735);
        std::vector<std::int16_t> read = sound.read(at, count);
        ASSERT_EQ(read.size(), count);
        // A decoder that starts again after a seek needs a frame or two to settle.
        EXPECT_GT(correlation(read, fresh, 2048), 0.99) << c.what;
    }
}

TEST(ClipSound, PastTheEndIsSilenceAndAMissingClipIsNamedWhy) {
    ClipSound sound(clip(), "file", "fra", Rate);
    EXPECT_FALSE(sound.silent());
    // The full count is still delivered, filled with zeros, and a second read further on does the
    // same.
    EXPECT_EQ(sound.read(400.0, 100), std::vector<std::int16_t>(100, 0));
    EXPECT_EQ(sound.read(401.0, 100), std::vector<std::int16_t>(100, 0));
    // Caught by hand because the wording of the message is checked, not just the type.
    try {
        ClipSound missing("file:/nonexistent/clip.mp4", "file", "eng", Rate);
        FAIL() << "a missing clip opened";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("cannot open it: ")) << e.what();
    }
}

} // namespace
} // namespace refit::host
