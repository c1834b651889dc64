/*
 * Defines FFmpeg's functions under their own names, so that the rest of the program includes the
 * usual headers and calls them as usual while the libraries are loaded on first use. An ordinary
 * wrapper opens the libraries, looks up the real function on its first call, keeps the address in
 * a static and passes the arguments on. If the libraries or the entry point are missing, it throws
 * LibraryError. A release wrapper first asks isOpen and, when that is false, returns an empty
 * result: nothing for void, 0 for avio_closep. The wrappers and openLibraries share one
 * SharedLibrary, so one opening serves them all.
 */
#include "platform/ffmpeg/FfmpegLibraries.h"

#include "platform/core/SharedLibrary.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdint>

namespace refit::ffmpeg {

namespace {

// In the order they need each other; the file names are those of the headers built against.
enum Library : std::size_t { Util, Resample, Scale, Codec, Format };

// The one set of libraries behind all wrappers. As a local static it is built on the first call,
// with the language guarding against two threads building it at once, and a wrapper called while
// other statics are still being set up finds it ready. Building it only stores the names; loading
// waits for open or entry. The macros below are expanded outside this namespace and so spell out
// refit::ffmpeg::, which also reaches the unnamed namespace within the same source file.
SharedLibrary& libraries() {
    // The names must stand in the order of the Library enumerators, because a wrapper passes its
    // enumerator as the index: Codec is 3 and so means the fourth name, libavcodec. A library
    // added in one place must be added at the same position in the other, or lookups go to the
    // wrong handle. AV_STRINGIFY expands the version macro before quoting it, and the adjacent
    // literals join: a major version of 59 makes libavcodec.so.59. The major version has to match
    // the headers because callers compiled against them use FFmpeg's structs directly, and their
    // layout may change between major versions.
    static SharedLibrary all({
        "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
        "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
        "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
        "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
        "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    });
    // The handles are not closed, so the addresses that the wrappers keep in their statics stay
    // usable for as long as the program runs. When a lookup throws, the wrapper's static remains
    // uninitialised and the next call looks it up again, so a missing function throws on every
    // call and no null address is ever called.
    return all;
}

} // namespace

// Lets a caller find out beforehand, as plain text, whether FFmpeg can be used, rather than by a
// LibraryError from the first wrapper it happens to call. An empty string means that all five
// libraries are open; a wrapper can then still throw if its entry point is missing. The first call
// does the loading and may take a while, and later calls return the same answer, a failure
// included. The reference stays valid because the string belongs to the static set of libraries.
const std::string& openLibraries() {
    // The five succeed or fail together. If libavutil loads and libavcodec does not, isOpen stays
    // false: av_frame_alloc throws although its own library was found, and av_frame_free does
    // nothing, which fits, as no frame can have been made.
    return libraries().open();
}

} // namespace refit::ffmpeg

// Every FFmpeg function the program calls, with its name and parameters.
#define REFIT_FFMPEG_ENTRY(library, result, name, parameters, arguments)                           \
    REFIT_LIBRARY_ENTRY(refit::ffmpeg::libraries(), refit::ffmpeg::library, result, name,          \
                        parameters, arguments)

// Frees and closes: until the libraries have opened nothing of theirs exists to release, so a
// release does not open them (nor throw: destructors release).
#define REFIT_FFMPEG_RELEASE(library, result, name, parameters, arguments)                         \
    result name parameters {                                                                       \
        if (!refit::ffmpeg::libraries().isOpen())                                                  \
            return result();                                                                       \
        static const auto real = reinterpret_cast<decltype(&name)>(                                \
            refit::ffmpeg::libraries().entry(refit::ffmpeg::library, #name));                     \
        return real arguments;                                                                     \
    }

extern "C" {
// clang-format off
REFIT_FFMPEG_ENTRY(Util, int, av_channel_layout_copy,
                   (AVChannelLayout* dst, const AVChannelLayout* src),
                   (dst, src))
REFIT_FFMPEG_ENTRY(Util, void, av_channel_layout_default,
                   (AVChannelLayout* ch_layout, int nb_channels),
                   (ch_layout, nb_channels))
REFIT_FFMPEG_RELEASE(Util, void, av_dict_free, (AVDictionary** m), (m))
REFIT_FFMPEG_ENTRY(Util, AVDictionaryEntry*, av_dict_get,
                   (const AVDictionary* m, const char* key, const AVDictionaryEntry* prev,
                    int flags),
                   (m, key, prev, flags))
REFIT_FFMPEG_ENTRY(Util, int, av_dict_set,
                   (AVDictionary** pm, const char* key, const char* value, int flags),
                   (pm, key, value, flags))
REFIT_FFMPEG_ENTRY(Util, AVFrame*, av_frame_alloc, (void), ())
REFIT_FFMPEG_RELEASE(Util, void, av_frame_free, (AVFrame** frame), (frame))
REFIT_FFMPEG_ENTRY(Util, int, av_frame_get_buffer, (AVFrame* frame, int align), (frame, align))
REFIT_FFMPEG_ENTRY(Util, int, av_frame_make_writable, (AVFrame* frame), (frame))
REFIT_FFMPEG_ENTRY(Util, void, av_frame_move_ref, (AVFrame* dst, AVFrame* src), (dst, src))
REFIT_FFMPEG_RELEASE(Util, void, av_frame_unref, (AVFrame* frame), (frame))
REFIT_FFMPEG_ENTRY(Util, const char*, av_get_media_type_string,
                   (enum AVMediaType media_type),
                   (media_type))
REFIT_FFMPEG_ENTRY(Util, void, av_log_set_level, (int level), (level))
REFIT_FFMPEG_ENTRY(Util, int, av_opt_set,
                   (void* obj, const char* name, const char* val, int search_flags),
                   (obj, name, val, search_flags))
REFIT_FFMPEG_ENTRY(Util, int64_t, av_rescale_q,
                   (int64_t a, AVRational bq, AVRational cq),
                   (a, bq, cq))
REFIT_FFMPEG_ENTRY(Util, char*, av_strdup, (const char* s), (s))
REFIT_FFMPEG_ENTRY(Util, int, av_strerror,
                   (int errnum, char* errbuf, size_t errbuf_size),
                   (errnum, errbuf, errbuf_size))
REFIT_FFMPEG_ENTRY(Resample, int, swr_alloc_set_opts2,
                   (struct SwrContext** ps, AVChannelLayout* out_ch_layout,
                    enum AVSampleFormat out_sample_fmt, int out_sample_rate,
                    AVChannelLayout* in_ch_layout, enum AVSampleFormat in_sample_fmt,
                    int in_sample_rate, int log_offset, void* log_ctx),
                   (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt,
                    in_sample_rate, log_offset, log_ctx))
REFIT_FFMPEG_RELEASE(Resample, void, swr_close, (struct SwrContext* s), (s))
REFIT_FFMPEG_ENTRY(Resample, int, swr_convert,
                   (struct SwrContext* s, uint8_t** out, int out_count, const uint8_t** in,
                    int in_count),
                   (s, out, out_count, in, in_count))
REFIT_FFMPEG_RELEASE(Resample, void, swr_free, (struct SwrContext** s), (s))
REFIT_FFMPEG_ENTRY(Resample, int, swr_get_out_samples,
                   (struct SwrContext* s, int in_samples),
                   (s, in_samples))
REFIT_FFMPEG_ENTRY(Resample, int, swr_init, (struct SwrContext* s), (s))
REFIT_FFMPEG_RELEASE(Scale, void, sws_freeContext, (struct SwsContext* swsContext), (swsContext))
REFIT_FFMPEG_ENTRY(Scale, struct SwsContext*, sws_getCachedContext,
                   (struct SwsContext* context, int srcW, int srcH, enum AVPixelFormat srcFormat,
                    int dstW, int dstH, enum AVPixelFormat dstFormat, int flags,
                    SwsFilter* srcFilter, SwsFilter* dstFilter, const double* param),
                   (context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter,
                    dstFilter, param))
REFIT_FFMPEG_ENTRY(Scale, struct SwsContext*, sws_getContext,
                   (int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH,
                    enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter,
                    SwsFilter* dstFilter, const double* param),
                   (srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter,
                    param))
REFIT_FFMPEG_ENTRY(Scale, int, sws_scale,
                   (struct SwsContext* c, const uint8_t* const srcSlice[], const int srcStride[],
                    int srcSliceY, int srcSliceH, uint8_t* const dst[], const int dstStride[]),
                   (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride))
REFIT_FFMPEG_ENTRY(Codec, int, av_new_packet, (AVPacket* pkt, int size), (pkt, size))
REFIT_FFMPEG_ENTRY(Codec, AVPacket*, av_packet_alloc, (void), ())
REFIT_FFMPEG_RELEASE(Codec, void, av_packet_free, (AVPacket** pkt), (pkt))
REFIT_FFMPEG_ENTRY(Codec, void, av_packet_rescale_ts,
                   (AVPacket* pkt, AVRational tb_src, AVRational tb_dst),
                   (pkt, tb_src, tb_dst))
REFIT_FFMPEG_RELEASE(Codec, void, av_packet_unref, (AVPacket* pkt), (pkt))
REFIT_FFMPEG_ENTRY(Codec, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec))
REFIT_FFMPEG_ENTRY(Codec, int, avcodec_encode_subtitle,
                   (AVCodecContext* avctx, uint8_t* buf, int buf_size, const AVSubtitle* sub),
                   (avctx, buf, buf_size, sub))
REFIT_FFMPEG_ENTRY(Codec, const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), (id))
REFIT_FFMPEG_ENTRY(Codec, const AVCodec*, avcodec_find_encoder, (enum AVCodecID id), (id))
REFIT_FFMPEG_ENTRY(Codec, const AVCodec*, avcodec_find_encoder_by_name, (const char* name), (name))
REFIT_FFMPEG_ENTRY(Codec, void, avcodec_flush_buffers, (AVCodecContext* avctx), (avctx))
REFIT_FFMPEG_RELEASE(Codec, void, avcodec_free_context, (AVCodecContext** avctx), (avctx))
REFIT_FFMPEG_ENTRY(Codec, const char*, avcodec_get_name, (enum AVCodecID id), (id))
REFIT_FFMPEG_ENTRY(Codec, int, avcodec_open2,
                   (AVCodecContext* avctx, const AVCodec* codec, AVDictionary** options),
                   (avctx, codec, options))
REFIT_FFMPEG_ENTRY(Codec, int, avcodec_parameters_from_context,
                   (AVCodecParameters* par, const AVCodecContext* codec),
                   (par, codec))
REFIT_FFMPEG_ENTRY(Codec, int, avcodec_parameters_to_context,
                   (AVCodecContext* codec, const AVCodecParameters* par),
                   (codec, par))
REFIT_FFMPEG_ENTRY(Codec, int, avcodec_receive_frame,
                   (AVCodecContext* avctx, AVFrame* frame),
                   (avctx, frame))
REFIT_FFMPEG_ENTRY(Codec, int, avcodec_receive_packet,
                   (AVCodecContext* avctx, AVPacket* avpkt),
                   (avctx, avpkt))
REFIT_FFMPEG_ENTRY(Codec, int, avcodec_send_frame,
                   (AVCodecContext* avctx, const AVFrame* frame),
                   (avctx, frame))
REFIT_FFMPEG_ENTRY(Codec, int, avcodec_send_packet,
                   (AVCodecContext* avctx, const AVPacket* avpkt),
                   (avctx, avpkt))
REFIT_FFMPEG_ENTRY(Format, int, av_find_best_stream,
                   (AVFormatContext* ic, enum AVMediaType type, int wanted_stream_nb,
                    int related_stream, const AVCodec** decoder_ret, int flags),
                   (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags))
REFIT_FFMPEG_ENTRY(Format, const AVInputFormat*, av_find_input_format,
                   (const char* short_name),
                   (short_name))
REFIT_FFMPEG_ENTRY(Format, AVRational, av_guess_frame_rate,
                   (AVFormatContext* ctx, AVStream* stream, AVFrame* frame),
                   (ctx, stream, frame))
REFIT_FFMPEG_ENTRY(Format, int, av_interleaved_write_frame,
                   (AVFormatContext* s, AVPacket* pkt),
                   (s, pkt))
REFIT_FFMPEG_ENTRY(Format, int, av_read_frame, (AVFormatContext* s, AVPacket* pkt), (s, pkt))
REFIT_FFMPEG_ENTRY(Format, int, av_seek_frame,
                   (AVFormatContext* s, int stream_index, int64_t timestamp, int flags),
                   (s, stream_index, timestamp, flags))
REFIT_FFMPEG_ENTRY(Format, int, av_write_trailer, (AVFormatContext* s), (s))
REFIT_FFMPEG_ENTRY(Format, int, avformat_alloc_output_context2,
                   (AVFormatContext** ctx, const AVOutputFormat* oformat, const char* format_name,
                    const char* filename),
                   (ctx, oformat, format_name, filename))
REFIT_FFMPEG_RELEASE(Format, void, avformat_close_input, (AVFormatContext** s), (s))
REFIT_FFMPEG_ENTRY(Format, int, avformat_find_stream_info,
                   (AVFormatContext* ic, AVDictionary** options),
                   (ic, options))
REFIT_FFMPEG_RELEASE(Format, void, avformat_free_context, (AVFormatContext* s), (s))
REFIT_FFMPEG_ENTRY(Format, AVStream*, avformat_new_stream,
                   (AVFormatContext* s, const AVCodec* c),
                   (s, c))
REFIT_FFMPEG_ENTRY(Format, int, avformat_open_input,
                   (AVFormatContext** ps, const char* url, const AVInputFormat* fmt,
                    AVDictionary** options),
                   (ps, url, fmt, options))
REFIT_FFMPEG_ENTRY(Format, int, avformat_write_header,
                   (AVFormatContext* s, AVDictionary** options),
                   (s, options))
REFIT_FFMPEG_RELEASE(Format, int, avio_closep, (AVIOContext** s), (s))
REFIT_FFMPEG_ENTRY(Format, int, avio_open,
                   (AVIOContext** s, const char* url, int flags),
                   (s, url, flags))
// clang-format on
} // extern "C"
