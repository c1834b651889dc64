// Fuzzes the WebVTT caption reader: any text gives cues or a CaptionError naming a line of the
// file, never a crash; every cue read ends after it starts.

#include "platform/video/CaptionTrack.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        refit::CaptionTrack track = refit::CaptionTrack::parseWebVtt(text, "f.vtt");
        for (const refit::CaptionCue& c : track.cues()) {
            if (!(c.end > c.start))
                __builtin_trap();
            (void)track.textAt(c.start);
        }
    } catch (const refit::CaptionError& e) {
        if (std::string_view(e.what()).substr(0, 11) != "f.vtt: line")
            __builtin_trap();
    }
    return 0;
}
