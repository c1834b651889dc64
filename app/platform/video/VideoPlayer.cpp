/*
 * Plays a clip into a texture, with sound where it can be opened. Prepare() turns the url into a
 * permitted location and opens the decoder; Play(), setTime() and the per-frame advance() then
 * move one clock, time_, which the decoder follows, and showCurrent() converts the frame reached.
 * A set decoder_ is what "prepared" means, and release() undoes it. Decoder errors are caught in
 * decode(), which logs them and stops playback. Events are first marked pending and invoked later
 * by deliverPending().
 */
#include "platform/video/VideoPlayer.h"

#include "platform/assets/AssetStore.h"
#include "platform/core/Log.h"
#include "platform/scene/World.h"
#include "platform/video/VideoSystem.h"
#include "platform/video/ffmpeg/AudioOutput.h"
#include "platform/video/ffmpeg/VideoDecoder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

namespace refit {

using ffmpeg::VideoError;

namespace {

// "http" for "http://host/x"; empty for a plain path (a one-letter "scheme" is a drive letter).
std::string schemeOf(const std::string& url) {
    std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon < 2)
        return {};
    if (!std::isalpha(static_cast<unsigned char>(url[0])))
        return {};
    // A character no scheme may hold means the colon belongs to a path: "clips/a:b.mp4" has a
    // slash before it and gives no scheme.
    for (std::size_t i = 1; i < colon; ++i) {
        char c = url[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
    }
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "%20" becomes a space. A percent sign without two hex digits after it is copied as it
        // stands, so "100%" is unchanged.
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// protocol must be in lower case, as schemeOf() returns it. Items lose their spaces and case, so
// "file, HTTP" lists "http"; whole items are compared, so it does not list "https".
bool listed(const std::string& list, const std::string& protocol) {
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        item.erase(std::remove_if(item.begin(), item.end(),
                                  [](unsigned char c) { return std::isspace(c); }),
                   item.end());
        std::transform(item.begin(), item.end(), item.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (item == protocol)
            return true;
    }
    return false;
}

// Compares path parts without looking at the disk, so both paths must be canonical already. For
// the folder /media, /media/a.mp4 gives "a.mp4" and is inside; /media2/a.mp4 gives
// "../media2/a.mp4" and is not, though the strings share a beginning. The folder itself is not
// inside.
bool insideFolder(const std::filesystem::path& file, const std::filesystem::path& folder) {
    if (folder.empty())
        return false;
    auto rel = file.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

std::string localLocation(const std::filesystem::path& file) {
    // With an error code the test doesn't throw: a path that can't be examined is reported like a
    // missing file or a folder.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        throw VideoError("no such file");
    // The "file:" prefix keeps a colon in the path from being read as a protocol.
    return "file:" + file.string();
}

} // namespace

// One texture serves every clip: release() leaves it alone, so an image that shows it need not be
// given another.
VideoPlayer::VideoPlayer() : texture_(std::make_shared<Texture>()) {}

VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::bind(TypeBuilder<VideoPlayer>& t) {
    t.field("url", &VideoPlayer::url, &VideoPlayer::setUrl)
        .field("playOnAwake", &VideoPlayer::playOnAwake)
        .field("isLooping", &VideoPlayer::isLooping)
        .field("allowedProtocols", &VideoPlayer::allowedProtocols)
        .field("targetRawImage", &VideoPlayer::targetRawImage)
        .field("time", &VideoPlayer::time, &VideoPlayer::setTime)
        .property("isPrepared", &VideoPlayer::isPrepared)
        .property("isPlaying", &VideoPlayer::isPlaying)
        .property("length", &VideoPlayer::length)
        .property("frameIndex", &VideoPlayer::frameIndex)
        .property("frameTime", &VideoPlayer::frameTime)
        .property("frameRate", &VideoPlayer::frameRate)
        .property("width", &VideoPlayer::width)
        .property("height", &VideoPlayer::height)
        .field("prepareCompleted", &VideoPlayer::prepareCompleted)
        .field("loopPointReached", &VideoPlayer::loopPointReached)
        .field("errorReceived", &VideoPlayer::errorReceived)
        .op("Prepare", &VideoPlayer::Prepare)
        .op("Play", &VideoPlayer::Play)
        .op("Pause", &VideoPlayer::Pause)
        .op("Stop", &VideoPlayer::Stop);
}

// Only notes the new location; Prepare() or Play() opens it. Setting the same url again changes
// nothing, so a clip that is playing goes on.
void VideoPlayer::setUrl(const std::string& url) {
    if (url == url_)
        return;
    // A position in the clip held so far means nothing in the next one; a time set before any
    // preparation is kept (scene data may set it before the url).
    double pending = time_;
    bool held = decoder_ != nullptr;
    release();
    if (!held)
        time_ = pending;
    url_ = url;
}

bool VideoPlayer::isPrepared() const {
    return decoder_ != nullptr;
}
double VideoPlayer::length() const {
    return decoder_ ? decoder_->length() : 0;
}
std::string VideoPlayer::audioLanguage() const {
    return decoder_ ? decoder_->audioLanguage() : std::string();
}
double VideoPlayer::frameRate() const {
    return decoder_ ? decoder_->frameRate() : 0;
}
int VideoPlayer::width() const {
    return decoder_ ? decoder_->width() : 0;
}
int VideoPlayer::height() const {
    return decoder_ ? decoder_->height() : 0;
}

void VideoPlayer::registerWithSystem() {
    if (registered_)
        return;
    registered_ = true;
    world().system<VideoSystem>().add(*this);
}

// Throws VideoError, so it is called inside decode(). whitelist is a second result, handed to the
// decoder: "file" for local files, the whole allowedProtocols list for other URLs.
std::string VideoPlayer::resolveLocation(std::string& whitelist) const {
    if (url_.empty())
        throw VideoError("no clip location (url is empty)");
    whitelist = "file";
    std::string scheme = schemeOf(url_);
    if (scheme == "file") {
        std::string path = url_.substr(5);
        if (path.starts_with("//")) {
            path.erase(0, 2);
            if (path.starts_with("localhost/"))
                path.erase(0, 9);
            else if (!path.starts_with("/"))
                throw VideoError("a file: URL must name a file of this machine");
        }
        // Decoded before the folder check, so that an escaped ".." is judged as the ".." it stands
        // for.
        return confinedFile(percentDecoded(path));
    }
    if (!scheme.empty()) {
        if (!listed(allowedProtocols, scheme))
            throw VideoError("protocol \"" + scheme + "\" is not allowed (allowedProtocols is \"" +
                             allowedProtocols + "\")");
        whitelist = allowedProtocols;
        return url_;
    }
    return confinedFile(url_);
}

std::string VideoPlayer::confinedFile(const std::string& path) const {
    static const char* Outside = "outside the allowed folders (the assets folder and the "
                                 "project's settings.video.mediaFolders)";
    AssetStore& assets = world().assets();
    if (std::filesystem::path(path).is_relative()) {
        // An asset path; one that leaves the assets folder is never tried anywhere else.
        try {
            return localLocation(assets.resolve(assets.localized(path)));
        } catch (const AssetError&) {
            // Translated because decode() catches VideoError only. The "no such file" of
            // localLocation() is a VideoError already and passes through.
            throw VideoError(Outside);
        }
    }
    std::error_code error;
    // Resolves links and ".." so that the file's real place is compared, and that same path is
    // opened. The weak form accepts a missing file, which then gets "no such file" instead of the
    // folder message.
    std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
    if (!error)
        for (const std::filesystem::path& folder : allowedFolders())
            if (insideFolder(real, folder))
                return localLocation(real);
    throw VideoError(Outside);
}

std::vector<std::filesystem::path> VideoPlayer::allowedFolders() const {
    namespace fs = std::filesystem;
    fs::path root = fs::absolute(world().assets().root());
    std::vector<fs::path> folders{root};
    for (const std::string& folder : world().project().settings.mediaFolders)
        folders.push_back(root / folder); // an absolute folder stays as it is
    for (fs::path& folder : folders) {
        std::error_code error;
        fs::path real = fs::weakly_canonical(folder, error);
        // An empty path stands for a folder that can't be resolved; insideFolder() matches nothing
        // in it.
        folder = error ? fs::path() : real;
    }
    return folders;
}

// Runs a decoder step. A VideoError ends playback, is logged with the operation and url, and gives
// false; other exceptions pass through.
template <class F>
bool VideoPlayer::decode(const char* operation, F&& step) {
    try {
        step();
        return true;
    } catch (const VideoError& e) {
        playing_ = false;
        logError("VideoPlayer.{}(): {}: {}", operation, url_, e.what());
        return false;
    }
}

void VideoPlayer::Prepare() {
    registerWithSystem();
    if (decoder_)
        return;
    // The members are set only after the last step that can fail, so a failed seek leaves decoder_
    // empty.
    bool ok = decode("Prepare", [&] {
        std::string whitelist;
        std::string location = resolveLocation(whitelist);
        auto decoder = std::make_unique<ffmpeg::VideoDecoder>(location, whitelist, 1, time_,
                                                              world().assets().language());
        // A time set before preparation could not be checked against the length. 30 s in a 12 s
        // clip becomes 12, and Play() then starts from 0.
        if (time_ > decoder->length()) {
            time_ = decoder->length();
            decoder->seek(time_);
        }
        decoder_ = std::move(decoder);
        location_ = location;
        locationProtocols_ = whitelist;
    });
    if (!ok) {
        release();
        errorPending_ = true;
        prepareFrame_ = world().frameCount();
        return;
    }
    // Shows the picture at time_ even if the clip is never played.
    showCurrent();
    if (decoder_->hasAudio() && world().system<VideoSystem>().soundAvailable()) {
        try {
            audio_ = ffmpeg::AudioOutput::open(decoder_->audioTrack());
        } catch (const VideoError& e) {
            // Missing sound is not a failure: audio_ stays empty and the picture plays alone.
            logWarning("VideoPlayer.Prepare(): {}: {}; playing without sound", url_, e.what());
        }
        if (audio_) {
            audio_->restartAt(time_);
            // Packets reach the sound output while the decoder moves. audio_ is tested on each
            // call because release() drops it before the decoder.
            decoder_->setAudioListener([this](const AVPacket& packet) {
                if (audio_)
                    audio_->push(packet);
            });
        }
    }
    // Held back until a later frame, so a listener added right after Prepare() in the same frame
    // still hears it.
    prepareCompletedPending_ = true;
    prepareFrame_ = world().frameCount();
}

void VideoPlayer::Play() {
    registerWithSystem();
    if (!decoder_) {
        Prepare();
        if (!decoder_)
            return;
    }
    if (playing_)
        return;
    // At the end of the clip, playing starts over. The sound is restarted before the decoder
    // moves, as in setTime() and advance(), so packets pushed during the move come after the
    // restart.
    if (time_ >= decoder_->length() && !decode("Play", [&] {
            time_ = 0;
            if (audio_)
                audio_->restartAt(0);
            decoder_->seek(0);
        }))
        return;
    showCurrent();
    playing_ = true;
    // advance() skips this frame, so the clock starts with the next one.
    playFrame_ = world().frameCount();
}

void VideoPlayer::Pause() {
    playing_ = false;
    if (audio_)
        audio_->pause();
}

// The clip stays open, so a later Play() needs no new Prepare().
void VideoPlayer::Stop() {
    Pause();
    setTime(0);
}

// Doesn't start or pause playback. Before preparation only the lower bound is known; Prepare()
// applies the upper one.
void VideoPlayer::setTime(double seconds) {
    if (!decoder_) {
        time_ = std::max(0.0, seconds);
        return;
    }
    time_ = std::clamp(seconds, 0.0, decoder_->length());
    if (audio_)
        audio_->restartAt(time_);
    if (decode("time", [&] { decoder_->advanceTo(time_); }))
        showCurrent();
}

void VideoPlayer::advance(double realSeconds) {
    if (!playing_ || !decoder_ || world().frameCount() == playFrame_)
        return;
    double length = decoder_->length();
    time_ += realSeconds;
    if (time_ >= length) {
        // Set at the end of a clip that doesn't loop too, so loopPointReached also reports a plain
        // finish.
        loopPending_ = true;
        if (isLooping && length > 0) {
            // Keeps the overshoot: with a length of 10, 9.98 + 0.05 = 10.03 continues at 0.03. The
            // test for a length above 0 keeps fmod from dividing by zero.
            time_ = std::fmod(time_, length);
            if (audio_)
                audio_->restartAt(time_);
        } else {
            // The clock rests exactly on the end, where Play() recognises a finished clip; the
            // decoder is still moved there below.
            time_ = length;
            playing_ = false;
        }
    }
    bool changed = false;
    if (!decode("advance", [&] { changed = decoder_->advanceTo(time_); }))
        return;
    if (changed)
        showCurrent();
    if (audio_) {
        if (playing_)
            audio_->pump();
        else
            audio_->pause();
    }
}

void VideoPlayer::deliverPending() {
    // One gate for all three events: none is delivered in the frame of the last preparation.
    if (world().frameCount() <= prepareFrame_)
        return;
    if (prepareCompletedPending_) {
        // Each flag is cleared before its event is invoked, so a handler that prepares or seeks
        // can cause a new one without losing it.
        prepareCompletedPending_ = false;
        prepareCompleted.invoke();
    }
    if (errorPending_) {
        errorPending_ = false;
        errorReceived.invoke();
    }
    if (loopPending_) {
        loopPending_ = false;
        loopPointReached.invoke();
    }
}

void VideoPlayer::showCurrent() {
    if (!decoder_)
        return;
    int index = static_cast<int>(decoder_->frameIndex());
    double time = decoder_->frameTime();
    // Converting is most of the cost of a frame; the same frame needs it once.
    bool same = index == frameIndex_ && time == frameTime_ && texture_->width() > 0;
    // The index and time are stored only after a successful conversion, so a failed one is tried
    // again at the next call.
    if (!same && decode("show", [&] { decoder_->convertTo(*texture_); })) {
        frameIndex_ = index;
        frameTime_ = time;
    }
    // Done even when the frame is unchanged, so a newly set targetRawImage gets the texture too.
    if (RawImage* image = targetRawImage.get(); image && image->texture != texture_)
        image->texture = texture_;
}

// Back to the unprepared state. A completion not yet delivered is dropped with its clip, and an
// index of -1 makes the next clip's frame 0 count as new.
void VideoPlayer::release() {
    playing_ = false;
    prepareCompletedPending_ = false;
    audio_.reset();
    decoder_.reset();
    location_.clear();
    locationProtocols_.clear();
    frameIndex_ = -1;
    frameTime_ = 0;
    time_ = 0;
}

void VideoPlayer::onEnabled() {
    registerWithSystem();
    // playOnAwake applies to the first enabling only. onDisabled() pauses, and enabling again
    // doesn't resume.
    if (!awoken_) {
        awoken_ = true;
        if (playOnAwake)
            Play();
    }
}

void VideoPlayer::onDisabled() {
    Pause();
}

void VideoPlayer::onDestroyed() {
    release();
}

} // namespace refit
