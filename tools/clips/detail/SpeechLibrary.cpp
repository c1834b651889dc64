/*
 * Stands between the narration and espeak-ng: the functions at the end carry espeak-ng's own names
 * and hand their calls to the one library object that speech() holds. An espeak-ng function newly
 * used by the narration needs an entry here as well, with the same signature as in its header.
 */
#include "clips/detail/SpeechLibrary.h"

#include "platform/core/SharedLibrary.h"

#include <espeak-ng/speak_lib.h>

namespace refit::clips {

namespace {
// Made at the first call and then shared, so that the entries below and openSpeechLibrary work on
// the same library.
SharedLibrary& speech() {
    static SharedLibrary library({REFIT_ESPEAK_LIBRARY});
    return library;
}
} // namespace

// Narrator checks this text before its first espeak-ng call, which turns a missing library into an
// exception.
const std::string& openSpeechLibrary() { return speech().open(); }

} // namespace refit::clips

extern "C" {
// clang-format off
REFIT_LIBRARY_ENTRY(refit::clips::speech(), 0, int, espeak_Initialize,
                    (espeak_AUDIO_OUTPUT output, int buflength, const char* path, int options),
                    (output, buflength, path, options))
REFIT_LIBRARY_ENTRY(refit::clips::speech(), 0, espeak_ERROR, espeak_SetParameter,
                    (espeak_PARAMETER parameter, int value, int relative),
                    (parameter, value, relative))
REFIT_LIBRARY_ENTRY(refit::clips::speech(), 0, void, espeak_SetSynthCallback,
                    (t_espeak_callback* SynthCallback),
                    (SynthCallback))
REFIT_LIBRARY_ENTRY(refit::clips::speech(), 0, espeak_ERROR, espeak_SetVoiceByName,
                    (const char* name),
                    (name))
REFIT_LIBRARY_ENTRY(refit::clips::speech(), 0, espeak_ERROR, espeak_Synchronize, (void), ())
REFIT_LIBRARY_ENTRY(refit::clips::speech(), 0, espeak_ERROR, espeak_Synth,
                    (const void* text, size_t size, unsigned int position,
                     espeak_POSITION_TYPE position_type, unsigned int end_position,
                     unsigned int flags, unsigned int* unique_identifier, void* user_data),
                    (text, size, position, position_type, end_position, flags, unique_identifier,
                     user_data))
// clang-format on
} // extern "C"
