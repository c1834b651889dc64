/*
 * Turns text into samples by letting espeak-ng's callback append each block of sound to a vector
 * that speak lends it through a file-wide pointer. That pointer and the chosen voice are shared by
 * the whole process, so only one speak may run at a time.
 */
#include "clips/detail/Narration.h"

#include "clips/detail/SpeechLibrary.h"

#include <espeak-ng/speak_lib.h>

#include <fmt/format.h>

#include <mutex>
#include <stdexcept>

namespace refit::clips {

namespace {

std::vector<std::int16_t>* collecting = nullptr;

int collect(short* samples, int count, espeak_EVENT*) {
    // A null block carries no sound; returning 0 lets the synthesis go on.
    if (collecting && samples)
        collecting->insert(collecting->end(), samples, samples + count);
    return 0;
}

int openOnce() {
    static std::once_flag once;
    static int rate = -1;
    std::call_once(once, [] {
        rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
        if (rate > 0)
            espeak_SetSynthCallback(&collect);
    });
    // A failed start is remembered too: later Narrators get the same result without another try.
    return rate;
}

} // namespace

Narrator::Narrator() {
    if (const std::string& problem = openSpeechLibrary(); !problem.empty())
        throw std::runtime_error(problem);
    rate_ = openOnce();
    if (rate_ <= 0)
        throw std::runtime_error("espeak-ng could not start (is espeak-ng-data installed?)");
}

std::vector<std::int16_t> Narrator::speak(const std::string& text, const std::string& voice) {
    if (espeak_SetVoiceByName(voice.c_str()) != EE_OK)
        throw std::runtime_error(fmt::format("espeak-ng has no voice \"{}\"", voice));
    espeak_SetParameter(espeakRATE, 160, 0);
    std::vector<std::int16_t> out;
    collecting = &out;
    espeak_ERROR e = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                  espeakCHARS_UTF8, nullptr, nullptr);
    // The callback has to be done with the vector before the pointer is cleared.
    espeak_Synchronize();
    collecting = nullptr;
    if (e != EE_OK)
        throw std::runtime_error(fmt::format("espeak-ng could not speak in \"{}\"", voice));
    return out;
}

} // namespace refit::clips
