#pragma once
// FFmpeg's libraries (libavformat, libavcodec, libswscale, libswresample, libavutil) are opened
// the first time the program calls into them, not when it starts: together they bring in more
// than a hundred other libraries, whose loading every start paid though the title screen plays
// no clip. Code calls FFmpeg's functions as usual; functions of the same names here open the
// libraries on the first call and pass every call on.

#include <string>

namespace refit::ffmpeg {

// Opens FFmpeg's libraries, the first time only; safe from any thread. Empty when they are open,
// else what could not be loaded and why ("cannot load libavcodec.so.59: ..."), for the error
// a caller reports before its first FFmpeg call. A call into FFmpeg while they cannot be opened
// throws LibraryError with that text; releasing calls (av_frame_free, avformat_close_input, ...)
// then do nothing, as there can be nothing to release.
const std::string& openLibraries();

} // namespace refit::ffmpeg
