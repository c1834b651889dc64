// `refit make-clips`: the three explanatory clips rendered, narrated and encoded by the exhibit
// from the model, the records and the video-data file, with their caption files beside them.

#include "refit/Command.h"

#include "clips/ClipMaker.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <iostream>

namespace refit::host {

// Binds the options and returns the action that renders the clips, shows progress on stderr and
// sums up on stdout. global is held by reference and must outlive the command.
Command addMakeClipsCommand(CLI::App& app, const GlobalOptions& global) {
    auto* cmd = app.add_subcommand("make-clips",
                                   "Render, narrate and encode the explanatory clips from the "
                                   "model, the records and the video-data file");
    // Shared, because parsing fills the options after this function has returned and the action
    // reads them later still.
    auto o = std::make_shared<ClipOptions>();
    auto out = std::make_shared<std::string>();
    cmd->add_option("--out", *out, "Folder of the clips (default: the assets' clips/)");
    cmd->add_option("--clips", o->clips, "Which clips (0, 1, 2)");
    cmd->add_option("--seconds", o->seconds, "Length of each clip");
    cmd->add_option("--width", o->width, "Frame width");
    cmd->add_option("--height", o->height, "Frame height");
    cmd->add_option("--fps", o->fps, "Frames per second (even)");
    cmd->add_option("--crf", o->crf, "H.264 quality: higher is smaller");
    // The leading "!" makes CLI11 store false when the flag is given, so --no-narration switches
    // narration off.
    cmd->add_flag("!--no-narration", o->narration, "Leave the sound silent and the captions out");
    return {cmd, [o, out, &global] {
                o->assets = global.assets.empty() ? "assets" : global.assets;
                o->out = *out;
                bool bar = !global.quiet;
                // A steady clock, so a change of the system time during a long render cannot
                // distort the figures.
                auto started = std::chrono::steady_clock::now();
                // No real percentage is -1, so the first report is drawn even at 0%.
                int shown = -1;
                // The callback refers to bar and shown in this call's frame, so it must not be
                // called once the action has returned. Each run sets it anew.
                o->progress = [&](double share) {
                    int percent = static_cast<int>(share * 100);
                    // Redraws only when the whole percentage changes, however often progress is
                    // reported.
                    if (!bar || percent == shown)
                        return;
                    shown = percent;
                    // The bar has 40 places: 45% gives 18 marks and 22 dots. Both counts become
                    // unsigned sizes, so share has to stay within 0 to 1.
                    int filled = percent * 40 / 100;
                    // The carriage return redraws the bar over itself, and the fixed-width
                    // percentage keeps its length constant. No newline is written here, so both
                    // endings below add one before their own text.
                    std::fprintf(stderr, "\rrefit make-clips: [%s%s] %3d%%",
                                 std::string(static_cast<std::size_t>(filled), '#').c_str(),
                                 std::string(static_cast<std::size_t>(40 - filled), '.').c_str(),
                                 percent);
                    std::fflush(stderr);
                };
                try {
                    ClipSummary s = makeClips(*o);
                    double took =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
                            .count();
                    if (bar)
                        std::fprintf(stderr, "\n");
                    // The last figure is clip length over elapsed time: 90 s made in 45 s prints
                    // 2.00. An elapsed time of zero prints 0 instead of dividing.
                    std::cout << fmt::format("refit make-clips: {} clips and {} caption files, "
                                             "{} frames, {:.0f} s of clip in {:.1f} s ({:.2f} s "
                                             "of clip a second)\n",
                                             s.files.size(), s.captionFiles.size(), s.frames,
                                             s.seconds, took, took > 0 ? s.seconds / took : 0.0);
                    return 0;
                } catch (const std::exception& e) {
                    if (bar)
                        std::fprintf(stderr, "\n");
                    std::cerr << fmt::format("refit make-clips: {}\n", e.what());
                    return 1;
                }
            }};
}

} // namespace refit::host
