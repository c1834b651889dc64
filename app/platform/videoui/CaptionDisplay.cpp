/*
 * Writes the caption for the player's current time into a text on every frame. Before that,
 * onFrame compares the player's location and the asset language with those of the last load, and
 * calls loadTrack when either differs. loadTrack records both before it looks for the file, so a
 * missing or malformed caption file is tried once per clip and language, not on every frame.
 */
#include "platform/videoui/CaptionDisplay.h"

#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/scene/World.h"

#include <filesystem>

namespace refit {

void CaptionDisplay::bind(TypeBuilder<CaptionDisplay>& t) {
    t.field("videoPlayer", &CaptionDisplay::videoPlayer)
        .field("text", &CaptionDisplay::text)
        .field("shown", &CaptionDisplay::shown)
        .op("SetShown", &CaptionDisplay::SetShown)
        .op("ToggleShown", &CaptionDisplay::ToggleShown);
}

std::string CaptionDisplay::captionPathFor(const std::string& url) {
    std::filesystem::path p(url);
    // A colon marks a URL scheme, so "https:" locations give an empty path, while
    // "clips/clip0.mp4" passes.
    if (url.empty() || p.is_absolute() || url.find(':') != std::string::npos)
        return {};
    return p.replace_extension(".vtt").generic_string();
}

VideoPlayer* CaptionDisplay::player() const {
    if (videoPlayer)
        return videoPlayer.get();
    return getComponent<VideoPlayer>();
}

Text* CaptionDisplay::target() const {
    if (text)
        return text.get();
    return getComponent<Text>();
}

void CaptionDisplay::loadTrack(const std::string& url) {
    loadedUrl_ = url;
    loadedLanguage_ = world().assets().language();
    loaded_ = true;
    // Emptied before the early return and the parse, so a clip without readable captions cannot
    // show the cues of the previous one.
    track_ = {};
    std::string path = captionPathFor(url);
    AssetStore& assets = world().assets();
    if (path.empty() || !assets.exists(assets.localized(path)))
        return;
    try {
        track_ = CaptionTrack::parseWebVtt(assets.readText(path), assets.localized(path));
    } catch (const std::exception& e) {
        logError("CaptionDisplay: {}", e.what());
    }
}

std::string CaptionDisplay::currentText() const {
    VideoPlayer* p = player();
    // The location check matters to callers outside onFrame: after a change of clip, the old track
    // must not be read at the new clip's time.
    if (!shown || !loaded_ || !p || !p->isPrepared() || p->url() != loadedUrl_)
        return {};
    return track_.textAt(p->time());
}

void CaptionDisplay::onFrame() {
    VideoPlayer* p = player();
    Text* out = target();
    if (!out)
        return;
    if (!p) {
        out->text.clear();
        return;
    }
    // loaded_ forces the first load even when the player's location is empty, which would
    // otherwise equal the initial loadedUrl_.
    if (!loaded_ || p->url() != loadedUrl_ || world().assets().language() != loadedLanguage_)
        loadTrack(p->url());
    out->text = currentText();
}

void CaptionDisplay::onDisabled() {
    if (Text* out = target())
        out->text.clear();
}

} // namespace refit
