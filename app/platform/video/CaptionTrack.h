#pragma once
// Timed text for a clip: the cues of a WebVTT file (clips/clip0.vtt beside clips/clip0.mp4),
// each a span of the clip's time and the text shown during it. Parsing is strict enough to name
// the file and line of anything it cannot read, and forgiving where the format lets players be
// (cue identifiers, cue settings, NOTE, STYLE and REGION blocks are read past; markup tags are
// dropped from the text).

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace refit {

// "clips/clip0.vtt: line 7: expected a cue timing \"00:01.000 --> 00:04.000\", found \"...\"".
class CaptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CaptionCue {
    double start = 0; // seconds of the clip
    double end = 0;   // after start
    std::string text; // lines joined by "\n", markup removed
};

class CaptionTrack {
public:
    CaptionTrack() = default;

    // Parses a WebVTT text; label names it in errors. Throws CaptionError.
    static CaptionTrack parseWebVtt(std::string_view text, std::string_view label);

    const std::vector<CaptionCue>& cues() const { return cues_; }
    bool empty() const { return cues_.empty(); }
    // The text shown at a time of the clip: the cues whose span holds it (start included, end
    // not), in file order, joined by "\n"; empty when none does.
    std::string textAt(double seconds) const;

private:
    std::vector<CaptionCue> cues_;
};

} // namespace refit
