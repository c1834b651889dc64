#pragma once
// Captions under the picture: shows, in a text, the cue of the clip's caption track that holds
// the player's current time. The track is the WebVTT file beside the clip (clips/clip0.vtt for
// clips/clip0.mp4), read in the visitor's language's variant when there is one
// (clips/fr/clip0.vtt), and read again whenever the player's clip changes. A clip without a
// caption file shows none; a malformed one is an error in the log, once, naming the file and
// line. Captions are shown unless hidden (SetShown(false), ToggleShown()).

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Text.h"
#include "platform/video/CaptionTrack.h"
#include "platform/video/VideoPlayer.h"

#include <string>

namespace refit {

class CaptionDisplay : public Component {
    REFIT_TYPE(CaptionDisplay, Component)

public:
    // The player followed; when empty, the VideoPlayer on this object.
    Ref<VideoPlayer> videoPlayer;
    // Where the current cue is written; when empty, the Text on this object.
    Ref<Text> text;
    // Captions on (the default) or hidden.
    bool shown = true;

    void SetShown(bool on) { shown = on; }
    void ToggleShown() { shown = !shown; }

    // The caption file of a clip location ("clips/clip0.vtt"); empty for a location that is not
    // an asset path (a URL, an absolute file).
    static std::string captionPathFor(const std::string& url);
    // The track read for the current clip (empty when it has none).
    const CaptionTrack& track() const { return track_; }
    // The text shown now (empty when hidden, between cues or without a clip).
    std::string currentText() const;

protected:
    void onFrame() override;
    void onDisabled() override;

private:
    VideoPlayer* player() const;
    Text* target() const;
    void loadTrack(const std::string& url);

    std::string loadedUrl_;
    std::string loadedLanguage_;
    bool loaded_ = false;
    CaptionTrack track_;
};

} // namespace refit
