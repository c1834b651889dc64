#pragma once
// The speech synthesiser, espeak-ng, is opened when the first narration is spoken, not when the
// host starts: only making clips speaks, and its library brings a sound server's libraries
// along. Narration calls espeak-ng's functions as usual; functions of the same names in
// SpeechLibrary.cpp open it and pass the calls on.

#include <string>

namespace refit::clips {

// Opens espeak-ng's library, the first time only. Empty when it is open, else what could not be
// loaded and why ("cannot load libespeak-ng.so.1: ...").
const std::string& openSpeechLibrary();

} // namespace refit::clips
