/*
 * Gathers one frame's scene label, mixed sound and captions from the world into a VisitFrame.
 * capture() is called once per frame and keeps a sound decoder per playing clip between calls, so
 * that each continues from the frame before. Decoders that a frame does not use are dropped at its
 * end, and clips that failed are remembered so that they are not tried again.
 */
#include "refit/VisitCapture.h"

#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Text.h"
#include "platform/video/LanguageTags.h"
#include "platform/video/VideoPlayer.h"
#include "platform/videoui/CaptionDisplay.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

namespace refit::host {

std::string soundLanguageTag(const std::string& language) {
    return std::string(streamLanguageTag(language));
}

// Without a name, a scene at scenes/hall.json is labelled hall. No active scene gives an empty
// label, which VisitFrameTimes::add counts in the whole visit only.
std::string VisitCapture::sceneLabel(const World& world) {
    const Scene* scene = world.activeScene();
    if (!scene)
        return {};
    if (!scene->name().empty())
        return scene->name();
    return std::filesystem::path(scene->path()).stem().string();
}

VisitFrame VisitCapture::capture(World& world, std::size_t samples) {
    VisitFrame frame;
    frame.time = world.time().realTime;
    frame.scene = sceneLabel(world);

    // Summed in 32 bits, so that several loud clips do not wrap around before the clamp below. It
    // stays empty when no clip could be read, and the frame's sound then stays empty too.
    std::vector<std::int32_t> mix;
    std::set<std::string> heard;
    for (VideoPlayer* player : world.findComponents<VideoPlayer>()) {
        if (!player->isActiveAndEnabled() || !player->isPlaying() || player->location().empty())
            continue;
        // The language is part of the key: a clip that fails in one language is still tried in
        // another.
        std::string clip = player->location() + "\n" + player->audioLanguage();
        if (failed_.contains(clip))
            continue;
        // Each player reads on from where it was: two playing one clip do not share a decoder.
        std::string key = fmt::format("{}\n{}", static_cast<const void*>(player), clip);
        heard.insert(key);
        try {
            // This puts an empty entry in the map first; if opening the clip throws, the handler
            // below erases it again.
            auto& sound = sounds_[key];
            if (!sound)
                sound = std::make_unique<ClipSound>(player->location(), player->locationProtocols(),
                                                    player->audioLanguage(), rate_);
            std::vector<std::int16_t> part = sound->read(player->time(), samples);
            mix.resize(samples, 0);
            for (std::size_t i = 0; i < samples; ++i)
                mix[i] += part[i];
        } catch (const std::exception& e) {
            failed_.insert(clip);
            sounds_.erase(key);
            logError("Recording the visit: {}: cannot read the clip's sound ({}); the recording "
                     "is silent while it plays",
                     player->url(), e.what());
        }
    }
    // A clip that stopped is opened again when it plays again.
    std::erase_if(sounds_, [&](const auto& entry) { return !heard.contains(entry.first); });
    // Loud sums are cut to the 16-bit range: 30000 and 10000 add up to 40000 and become 32767.
    if (!mix.empty()) {
        frame.sound.resize(samples);
        for (std::size_t i = 0; i < samples; ++i)
            frame.sound[i] = static_cast<std::int16_t>(std::clamp(mix[i], -32768, 32767));
    }

    for (CaptionDisplay* display : world.findComponents<CaptionDisplay>()) {
        if (!display->isActiveAndEnabled())
            continue;
        // The text assigned to the display comes first; without one, the Text found through the
        // display's own getComponent is read.
        Text* text = display->text ? display->text.get() : display->getComponent<Text>();
        if (!text || text->text.empty() || !text->isActiveAndEnabled())
            continue;
        if (!frame.caption.empty())
            frame.caption += "\n";
        frame.caption += text->text;
    }
    return frame;
}

} // namespace refit::host
