#pragma once
// What a visitor hears and reads in a frame besides the picture, gathered from the world after
// the frame's step: the sound of every clip that plays (each player's clip from its time on, for
// the frame's length in the recording, mixed), the captions on screen (the texts the caption
// displays write), and the scene shown.

#include "refit/ClipSound.h"
#include "refit/VisitRecorder.h"

#include "platform/scene/World.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace refit::host {

class VisitCapture {
public:
    explicit VisitCapture(int sampleRate = VisitRecorder::SampleRate) : rate_(sampleRate) {}

    // The frame just played, with `samples` of sound (what the recording's next frame lasts). A
    // clip whose sound cannot be read is an error in the log, once, naming the clip; it is
    // silence in the recording.
    VisitFrame capture(World& world, std::size_t samples);

    // The scene's label in the frame times: its name, or its file when it has none.
    static std::string sceneLabel(const World& world);

private:
    int rate_;
    std::map<std::string, std::unique_ptr<ClipSound>> sounds_; // by player, clip and language
    std::set<std::string> failed_;                             // clips and languages
};

// The ISO 639-2 tag of a language the assets are read in ("en" → "eng"), "und" when unknown.
std::string soundLanguageTag(const std::string& language);

} // namespace refit::host
