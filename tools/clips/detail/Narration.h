#pragma once
// Speech for the clips' narration through espeak-ng: text in, mono 16-bit samples out.

#include <cstdint>
#include <string>
#include <vector>

namespace refit::clips {

class Narrator {
public:
    // Opens espeak-ng (once per process). Throws std::runtime_error when it cannot start.
    Narrator();
    int sampleRate() const { return rate_; }
    // Speaks UTF-8 text in a voice ("en", "fr"). Throws std::runtime_error naming the voice
    // when it does not exist.
    std::vector<std::int16_t> speak(const std::string& text, const std::string& voice);

private:
    int rate_ = 0;
};

} // namespace refit::clips
