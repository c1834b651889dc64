/*
 * Encodes pictures, sound and captions into one MP4, with the video as the clock for the rest.
 * Each addFrame encodes one picture, then sends every language's sound and captions up to the time
 * at which that picture ends, so the streams advance together in the file. Sound and captions
 * therefore have to be given before the frames that reach them; sound that is late has already
 * gone out as silence. One packet is shared by all the encoders and is handed to the muxer before
 * it is filled again. finish has to be called to flush the encoders and complete the file, as
 * destruction only releases what is held.
 */
#include "clips/detail/Mp4Writer.h"

#include "platform/ffmpeg/FfmpegLibraries.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace refit::clips {

namespace {

std::string why(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// The ASS header the timed-text encoder wants: one default style.
const char* const AssHeader =
    "[Script Info]\r\nScriptType: v4.00+\r\nPlayResX: 384\r\nPlayResY: 288\r\n\r\n"
    "[V4+ Styles]\r\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
    "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, "
    "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\r\n"
    "Style: Default,Sans,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0"
    "\r\n\r\n[Events]\r\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
    "Effect, Text\r\n";

// A caption's lines as an ASS event's text: line breaks are written \N.
std::string assText(const std::string& text) {
    // Dropping the carriage return makes a Windows line end one break, not two: "a\r\nb" becomes
    // "a\Nb".
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\N";
        else if (c != '\r')
            out += c;
    }
    return out;
}

// Times are in seconds from the start of the clip.
struct Caption {
    double start, duration;
    std::string text;
};

} // namespace

// Owns every FFmpeg object of the writer. The pointers start null, so the destructor can run after
// a constructor that threw half-way and frees just what was made.
struct Mp4Writer::State {
    std::string file;
    Mp4Options o;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVStream* videoStream = nullptr;
    SwsContext* sws = nullptr;
    AVFrame* yuv = nullptr;
    AVPacket* packet = nullptr;
    // Frames sent so far, which is also the next frame's timestamp, as the video time base is one
    // frame. Divided by fps it gives the clip's length in seconds.
    std::int64_t frames = 0;
    struct Language {
        AVCodecContext* audio = nullptr;
        AVStream* audioStream = nullptr;
        AVFrame* audioFrame = nullptr;
        // samples[i] is sample number dropped + i of the whole sound.
        std::vector<std::int16_t> samples;
        std::size_t dropped = 0; // samples encoded and no longer kept, before samples[0]
        // Grows by whole encoder frames, silence included, so it can run ahead of the samples
        // given.
        std::size_t sent = 0;    // samples encoded so far
        AVCodecContext* text = nullptr;
        AVStream* textStream = nullptr;
        std::vector<Caption> captions;
        // Index of the first caption not yet written, in a list kept sorted by start. A caption
        // added later must not start before one already written, or the index would no longer
        // separate the two groups.
        std::size_t captionsSent = 0;
    };
    std::vector<Language> languages;
    // Set before flushing starts, so a second finish does nothing, even after one that threw.
    bool finished = false;

    [[noreturn]] void fail(const std::string& what, int error) {
        throw std::runtime_error(fmt::format("{}: {}: {}", file, what, why(error)));
    }
    [[noreturn]] void fail(const std::string& what) {
        throw std::runtime_error(fmt::format("{}: {}", file, what));
    }

    // Moves to the file whatever packets the encoder has ready. It has to follow each frame sent,
    // because an encoder whose output is not collected stops taking input.
    void drain(AVCodecContext* ctx, AVStream* stream) {
        for (;;) {
            int r = avcodec_receive_packet(ctx, packet);
            // EAGAIN means that the encoder wants another frame first, EOF that it has been
            // flushed and is empty. Both are normal ends here.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return;
            if (r < 0)
                fail("encoding", r);
            // Every video frame lasts one frame time, the last one too, so that the clip's
            // length is whole frames.
            if (ctx->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration == 0)
                packet->duration = 1;
            // The muxer may replace a stream's time base when the header is written, so the
            // encoder's units are converted to whatever the stream has now.
            av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, which is why one
            // packet serves every stream.
            if (int w = av_interleaved_write_frame(format, packet); w < 0)
                fail("writing a packet", w);
        }
    }

    // Sound up to `until` seconds, in whole encoder frames (all of it when flushing).
    void sendSound(Language& l, double until, bool flush) {
        int frameSize = l.audio->frame_size;
        // Seconds become a sample count. At 22050 Hz and 10 fps the first video frame gives 2205,
        // so two AAC frames of 1024 samples go out and the third waits, since 3072 is past the
        // target. If the clip ended there, flushing would send that third frame with the last 157
        // samples and 867 zeros.
        auto target = static_cast<std::size_t>(std::max(0.0, until) * o.sampleRate);
        while (l.sent + static_cast<std::size_t>(frameSize) <= target ||
               (flush && l.sent < target)) {
            // The encoder may still refer to the buffer of the previous frame; this gives a fresh
            // one in that case, so that the sound already sent is not overwritten.
            if (int r = av_frame_make_writable(l.audioFrame); r < 0)
                fail("a sound frame", r);
            auto* out = reinterpret_cast<float*>(l.audioFrame->data[0]);
            for (int i = 0; i < frameSize; ++i) {
                std::size_t at = l.sent + static_cast<std::size_t>(i);
                // Silence stands in for samples already discarded, not given yet, or past the
                // target. Dividing by 32768 maps the 16-bit range to -1 up to just under 1.
                out[i] = at >= l.dropped && at - l.dropped < l.samples.size() && at < target
                             ? l.samples[at - l.dropped] / 32768.0f
                             : 0.0f;
            }
            // The sound's time base is one sample, so the timestamp is the number of samples
            // before this frame.
            l.audioFrame->pts = static_cast<std::int64_t>(l.sent);
            if (int r = avcodec_send_frame(l.audio, l.audioFrame); r < 0)
                fail("encoding sound", r);
            drain(l.audio, l.audioStream);
            l.sent += static_cast<std::size_t>(frameSize);
        }
    }

    void sendCaptions(Language& l, double until) {
        // Stops at the first caption that is not due, which relies on the order addCaption keeps.
        while (l.captionsSent < l.captions.size() && l.captions[l.captionsSent].start <= until) {
            const Caption& c = l.captions[l.captionsSent++];
            // The encoder reads an ASS event: read order, layer, style, name, three margins and
            // effect, then the text. The text comes after the eighth comma, so commas within it do
            // no harm.
            std::string line = "0,0,Default,,0,0,0,," + assText(c.text);
            AVSubtitleRect rect{};
            rect.type = SUBTITLE_ASS;
            // The rectangle only borrows the line, which has to live until the encoder has read it
            // below.
            rect.ass = line.data();
            AVSubtitleRect* rects[] = {&rect};
            AVSubtitle sub{};
            sub.num_rects = 1;
            sub.rects = rects;
            sub.start_display_time = 0;
            sub.end_display_time = static_cast<std::uint32_t>(c.duration * 1000);
            sub.pts = av_rescale_q(static_cast<std::int64_t>(c.start * 1000), AVRational{1, 1000},
                                   AV_TIME_BASE_Q);
            // Escaping can at most double the text, as a line break becomes two characters; the
            // fixed part leaves room for what the encoder adds.
            std::vector<std::uint8_t> buffer(4096 + c.text.size() * 2);
            int size = avcodec_encode_subtitle(l.text, buffer.data(),
                                               static_cast<int>(buffer.size()), &sub);
            if (size < 0)
                fail("encoding a caption", size);
            av_packet_unref(packet);
            if (int r = av_new_packet(packet, size); r < 0)
                fail("a caption packet", r);
            std::memcpy(packet->data, buffer.data(), static_cast<std::size_t>(size));
            // Times are cut to whole milliseconds, so a start of 1.2345 s becomes 1234, and are
            // then converted to the stream's own units.
            packet->pts = packet->dts = static_cast<std::int64_t>(c.start * 1000);
            packet->duration = static_cast<std::int64_t>(c.duration * 1000);
            av_packet_rescale_ts(packet, AVRational{1, 1000}, l.textStream->time_base);
            packet->stream_index = l.textStream->index;
            if (int r = av_interleaved_write_frame(format, packet); r < 0)
                fail("writing a caption", r);
        }
    }

    // The streams belong to the format context and go with it. The output is closed first, because
    // its handle is stored in that context. No trailer is written here.
    ~State() {
        avcodec_free_context(&video);
        for (auto& l : languages) {
            avcodec_free_context(&l.audio);
            avcodec_free_context(&l.text);
            av_frame_free(&l.audioFrame);
        }
        av_frame_free(&yuv);
        av_packet_free(&packet);
        sws_freeContext(sws);
        if (format) {
            if (!(format->oformat->flags & AVFMT_NOFILE))
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

// Sets everything up in the order FFmpeg needs: the libraries, then each encoder, then the stream
// that takes its parameters, and the header once all streams exist. If a step throws, State's
// destructor cleans up.
Mp4Writer::Mp4Writer(const std::string& file, const Mp4Options& options)
    : s_(std::make_unique<State>()) {
    State& s = *s_;
    s.file = file;
    s.o = options;
    if (const std::string& problem = ffmpeg::openLibraries(); !problem.empty())
        s.fail(problem);
    av_log_set_level(AV_LOG_ERROR); // the encoders' statistics are not for the console
    if (int r = avformat_alloc_output_context2(&s.format, nullptr, "mp4", file.c_str()); r < 0)
        s.fail("the MP4 muxer", r);
    s.packet = av_packet_alloc();

    // Asked for by name because the crf, preset and x264-params settings below are this encoder's
    // own.
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264)
        s.fail("no H.264 encoder (libx264) in this libavcodec");
    s.video = avcodec_alloc_context3(h264);
    s.video->width = options.width;
    s.video->height = options.height;
    s.video->time_base = AVRational{1, options.fps};
    s.video->framerate = AVRational{options.fps, 1};
    s.video->pix_fmt = AV_PIX_FMT_YUV420P;
    // With scene-cut detection turned off below, no extra keyframes come in between: an interval
    // of 5 at 10 fps puts them at frames 0, 5, 10, which is every 0.5 s.
    s.video->gop_size = options.keyframeEvery;
    s.video->keyint_min = options.keyframeEvery;
    s.video->max_b_frames = 0;
    // MP4 keeps the decoder's setup data in its header and not in the stream. The flag only counts
    // if it is set before the encoder is opened.
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        s.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(s.video->priv_data, "preset", "medium", 0);
    av_opt_set(s.video->priv_data, "crf", std::to_string(options.crf).c_str(), 0);
    av_opt_set(s.video->priv_data, "x264-params", "scenecut=0", 0);
    if (options.lowMemory) {
        // This tuning makes the threads share the slices of one picture, where frame threads would
        // each hold a picture of their own.
        av_opt_set(s.video->priv_data, "tune", "zerolatency", 0);
        s.video->thread_count = 2;
    }
    if (int r = avcodec_open2(s.video, h264, nullptr); r < 0)
        s.fail("opening the H.264 encoder", r);
    s.videoStream = avformat_new_stream(s.format, nullptr);
    // Copied after opening, because the encoder only then has its setup data to pass on.
    avcodec_parameters_from_context(s.videoStream->codecpar, s.video);
    s.videoStream->time_base = s.video->time_base;

    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    const AVCodec* text = avcodec_find_encoder(AV_CODEC_ID_MOV_TEXT);
    if (!aac || !text)
        s.fail("no AAC or timed-text encoder in this libavcodec");
    // Each language adds a sound and then a text stream after the video: with "eng" and "fra",
    // stream 0 is video, 1 and 2 are English, 3 and 4 French.
    s.languages.resize(options.languages.size());
    for (std::size_t i = 0; i < options.languages.size(); ++i) {
        auto& l = s.languages[i];
        l.audio = avcodec_alloc_context3(aac);
        l.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        l.audio->sample_rate = options.sampleRate;
        l.audio->bit_rate = options.audioBitrate;
        av_channel_layout_default(&l.audio->ch_layout, 1);
        l.audio->time_base = AVRational{1, options.sampleRate};
        if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
            l.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int r = avcodec_open2(l.audio, aac, nullptr); r < 0)
            s.fail("opening the AAC encoder", r);
        l.audioStream = avformat_new_stream(s.format, nullptr);
        avcodec_parameters_from_context(l.audioStream->codecpar, l.audio);
        l.audioStream->time_base = l.audio->time_base;
        av_dict_set(&l.audioStream->metadata, "language", options.languages[i].c_str(), 0);
        // Only the first language is marked as default, so players start with it unless told
        // otherwise.
        if (i > 0)
            l.audioStream->disposition = 0;
        else
            l.audioStream->disposition = AV_DISPOSITION_DEFAULT;
        l.audioFrame = av_frame_alloc();
        l.audioFrame->format = AV_SAMPLE_FMT_FLTP;
        // The encoder sets its frame size on opening, so this frame can't be prepared earlier. It
        // is then reused for all of this language's sound.
        l.audioFrame->nb_samples = l.audio->frame_size;
        l.audioFrame->sample_rate = options.sampleRate;
        av_channel_layout_copy(&l.audioFrame->ch_layout, &l.audio->ch_layout);
        if (int r = av_frame_get_buffer(l.audioFrame, 0); r < 0)
            s.fail("a sound frame", r);

        l.text = avcodec_alloc_context3(text);
        l.text->time_base = AVRational{1, 1000};
        // The codec context frees this header itself, so it needs a copy from FFmpeg's allocator
        // and not the constant.
        l.text->subtitle_header = reinterpret_cast<std::uint8_t*>(av_strdup(AssHeader));
        l.text->subtitle_header_size = static_cast<int>(std::strlen(AssHeader));
        if (int r = avcodec_open2(l.text, text, nullptr); r < 0)
            s.fail("opening the timed-text encoder", r);
        l.textStream = avformat_new_stream(s.format, nullptr);
        avcodec_parameters_from_context(l.textStream->codecpar, l.text);
        l.textStream->time_base = AVRational{1, 1000};
        av_dict_set(&l.textStream->metadata, "language", options.languages[i].c_str(), 0);
    }

    s.yuv = av_frame_alloc();
    s.yuv->format = AV_PIX_FMT_YUV420P;
    s.yuv->width = options.width;
    s.yuv->height = options.height;
    if (int r = av_frame_get_buffer(s.yuv, 0); r < 0)
        s.fail("a video frame", r);
    // Source and target have the same size; only the pixel format changes, from RGBA to the planar
    // YUV that the encoder takes.
    s.sws =
        sws_getContext(options.width, options.height, AV_PIX_FMT_RGBA, options.width,
                       options.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (options.interleaveSeconds > 0)
        s.format->max_interleave_delta =
            static_cast<std::int64_t>(options.interleaveSeconds * AV_TIME_BASE);
    // Opening empties an existing file, so it comes after the encoders: if one of them is missing,
    // the old file is still intact.
    if (int r = avio_open(&s.format->pb, file.c_str(), AVIO_FLAG_WRITE); r < 0)
        s.fail("cannot open the file for writing", r);
    AVDictionary* mux = nullptr;
    // Moves the index to the front when the trailer is written, so that playback can begin before
    // the whole file has arrived.
    av_dict_set(&mux, "movflags", "+faststart", 0);
    int r = avformat_write_header(s.format, &mux);
    // Freed before the result is tested, since fail throws.
    av_dict_free(&mux);
    if (r < 0)
        s.fail("writing the header", r);
}

Mp4Writer::~Mp4Writer() = default;

// Replaces all of the language's sound, with samples[0] at the start of the clip. What has been
// encoded already stays as it is. An unknown language throws std::out_of_range.
void Mp4Writer::setSound(std::size_t language, std::vector<std::int16_t> samples) {
    auto& l = s_->languages.at(language);
    l.samples = std::move(samples);
    l.dropped = 0;
}

void Mp4Writer::appendSound(std::size_t language, const std::vector<std::int16_t>& samples) {
    auto& l = s_->languages.at(language);
    // What is encoded goes once it is most of what is kept, so the copy stays cheap.
    std::size_t encoded = std::min(l.sent - std::min(l.sent, l.dropped), l.samples.size());
    // With 3000 samples kept and 2048 of them encoded, the 2048 go and 952 stay; with only 1024
    // encoded, nothing moves yet.
    if (encoded > 0 && encoded * 2 >= l.samples.size()) {
        l.samples.erase(l.samples.begin(),
                        l.samples.begin() + static_cast<std::ptrdiff_t>(encoded));
        l.dropped += encoded;
    }
    // New samples follow the last ones given, whatever has been encoded since. Late sound thus
    // keeps its place in time, and the part of it that was passed as silence is left out.
    l.samples.insert(l.samples.end(), samples.begin(), samples.end());
}

void Mp4Writer::addCaption(std::size_t language, double start, double duration,
                           const std::string& text) {
    auto& list = s_->languages.at(language).captions;
    list.push_back({start, duration, text});
    // Captions with the same start keep the order in which they were added.
    std::stable_sort(list.begin(), list.end(),
                     [](const Caption& a, const Caption& b) { return a.start < b.start; });
}

void Mp4Writer::addFrame(const std::uint8_t* rgba) {
    State& s = *s_;
    if (int r = av_frame_make_writable(s.yuv); r < 0)
        s.fail("a video frame", r);
    const std::uint8_t* src[] = {rgba};
    // Rows are taken as tightly packed, four bytes a pixel: 2560 bytes for a width of 640.
    int stride[] = {s.o.width * 4};
    sws_scale(s.sws, src, stride, 0, s.o.height, s.yuv->data, s.yuv->linesize);
    s.yuv->pts = s.frames++;
    if (int r = avcodec_send_frame(s.video, s.yuv); r < 0)
        s.fail("encoding video", r);
    s.drain(s.video, s.videoStream);
    // The count already includes this frame, so this is the time at which it ends: 0.1 s after the
    // first frame at 10 fps.
    double now = static_cast<double>(s.frames) / s.o.fps;
    for (auto& l : s.languages) {
        s.sendSound(l, now, false);
        s.sendCaptions(l, now);
    }
}

// The clip ends with its last video frame: longer sound is cut there, and captions that start
// later are not written.
void Mp4Writer::finish() {
    State& s = *s_;
    if (s.finished)
        return;
    s.finished = true;
    double end = static_cast<double>(s.frames) / s.o.fps;
    // A null frame tells the encoder that no more will come, so that draining yields everything it
    // still holds.
    if (int r = avcodec_send_frame(s.video, nullptr); r < 0)
        s.fail("flushing video", r);
    s.drain(s.video, s.videoStream);
    for (auto& l : s.languages) {
        s.sendSound(l, end, true);
        s.sendCaptions(l, end);
        if (int r = avcodec_send_frame(l.audio, nullptr); r < 0)
            s.fail("flushing sound", r);
        s.drain(l.audio, l.audioStream);
    }
    // Comes last because the trailer holds the index of all packets written before it.
    if (int r = av_write_trailer(s.format); r < 0)
        s.fail("writing the trailer", r);
}

} // namespace refit::clips
