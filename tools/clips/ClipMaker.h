#pragma once
// The explanatory clips, made by the exhibit itself: for each piece, in the clip and from the
// second that the video-data file gives it, a segment rendered headless with the exhibit's own
// renderer (the refit turning; the piece struck, coming away and turning to show its faces; its
// name as a title), narrated by espeak-ng in English and French from the piece's record, with the
// same words as timed captions. Each clip is an MP4 (H.264 with a keyframe every 0.5 s, AAC
// sound and a timed-text stream per language), with the same captions as WebVTT files beside it
// (clipN.vtt in English, fr/clipN.vtt in French), which the exhibit's caption line reads. Every
// frame carries, in a strip of cells along
// its bottom edge, its frame number and clip number, which the tests read back (cells 0-10 the
// frame number's bits, lowest first; 12-13 the clip number's; 15 always white).

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace refit {

class ClipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ClipOptions {
    std::filesystem::path assets = "assets";
    std::filesystem::path out; // default: assets/clips
    std::string model = "models/specimen.gltf";
    std::string videoData = "video/videodata.txt";
    std::string records = "records"; // piece_NNN.json, in the video-data file's order
    std::vector<int> clips{0, 1, 2};
    double seconds = 180; // each clip's length
    int width = 640, height = 360, fps = 10;
    int crf = 40;
    bool narration = true;
    // Called after each frame with the share of the work done (0..1).
    std::function<void(double)> progress;
};

struct ClipSegment {
    int record = 0;
    int clip = 0;
    double start = 0, end = 0;
    std::string label, narrationEn, narrationFr;
};

// A caption as the clip carries it: shown from start for duration seconds.
struct ClipCaption {
    double start = 0, duration = 0;
    std::string text;
};

struct ClipSummary {
    std::vector<std::string> files;
    std::vector<std::string> captionFiles; // beside the clips, in the order made
    std::vector<ClipSegment> segments;
    int frames = 0;
    double seconds = 0; // of clip made
};

// The segments the video-data file lays out, with their narration texts.
std::vector<ClipSegment> planSegments(const ClipOptions& options);

// Makes the clips. Throws ClipError naming the file or step that failed; a clip's file is only
// replaced once it is complete.
ClipSummary makeClips(const ClipOptions& options);

// A WebVTT file of captions: cues in start order, times to the millisecond, text escaped so that
// no caption can end its cue or read as markup.
std::string webVttOf(std::vector<ClipCaption> captions);

// The French label of one of the generator's labels ("Blade 7" -> "Lame 7"); others unchanged.
std::string frenchLabel(const std::string& label);

} // namespace refit
