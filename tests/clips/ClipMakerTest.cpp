/*
 * Checks clip making from the plan to the finished files. Planned segments are compared with the
 * piece records, then a short clip is made and read back through FFmpeg, where the code drawn into
 * each picture tells which clip and frame it is. Caption files are parsed again with CaptionTrack
 * and held against the clip's own subtitle streams. Tests that write files work in a fresh
 * temporary folder and remove it at their end.
 */
#include "clips/ClipMaker.h"

#include "RegisterAll.h"
#include "platform/video/CaptionTrack.h"
#include "support/TestWorld.h"
#include "video/ClipCode.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <fstream>
#include <map>

namespace refit {
namespace {

namespace fs = std::filesystem;

TEST(ClipPlan, SegmentsFollowTheVideoDataFileAndTheRecords) {
    ClipOptions o;
    o.assets = test::assetsDir();
    std::vector<ClipSegment> segments = planSegments(o);
    ASSERT_EQ(segments.size(), 103u);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const ClipSegment& s = segments[i];
        // Segment i belongs to the record numbered i, padded to three digits: segment 7 is checked
        // against records/piece_007.json.
        nlohmann::json record = nlohmann::json::parse(
            std::ifstream(fs::path(o.assets) / fmt::format("records/piece_{:03}.json", i)));
        // What `refit video-data` wrote into the records is where the segment lies.
        EXPECT_EQ(s.clip, record["videoIndex"].get<int>()) << i;
        EXPECT_DOUBLE_EQ(s.start, record["videoStartTime"].get<double>()) << i;
        EXPECT_DOUBLE_EQ(s.end, record["videoEndTime"].get<double>()) << i;
        EXPECT_EQ(s.label, record["labelText"].get<std::string>()) << i;
        EXPECT_FALSE(s.narrationEn.empty());
        EXPECT_FALSE(s.narrationFr.empty());
    }
    struct Case {
        const char* english;
        const char* french;
    } cases[] = {{"Blade 7", "Lame 7"},
                 {"Bladelet 12", "Lamelle 12"},
                 {"Core", "Nucléus"},
                 {"Core tablet", "Tablette de ravivage"},
                 {"Cortical flake 3", "Éclat cortical 3"},
                 {"flake 9", "flake 9"}};
    // The words are translated and the number is kept. "Bladelet 12" must not be taken for a
    // "Blade", and "flake 9" comes back unchanged because the match respects case.
    for (const Case& c : cases)
        EXPECT_EQ(frenchLabel(c.english), c.french);
}

// Reads a clip back: its streams, its keyframes, and the code of each frame.
struct ReadBack {
    std::map<std::string, int> streams; // "video h264", "audio aac eng", "subtitle mov_text fra"
    std::vector<bool> keyframes;        // per video frame
    std::vector<test::ClipCode> codes;
    std::vector<std::string> captions;
};

ReadBack readBack(const std::string& file) {
    ReadBack r;
    AVFormatContext* f = nullptr;
    // When opening fails, FFmpeg leaves the context null, so there is nothing to close before
    // returning.
    if (avformat_open_input(&f, file.c_str(), nullptr, nullptr) < 0)
        return r;
    avformat_find_stream_info(f, nullptr);
    int video = -1;
    for (unsigned i = 0; i < f->nb_streams; ++i) {
        AVStream* s = f->streams[i];
        std::string kind = av_get_media_type_string(s->codecpar->codec_type);
        std::string name = kind + " " + avcodec_get_name(s->codecpar->codec_id);
        if (AVDictionaryEntry* lang = av_dict_get(s->metadata, "language", nullptr, 0))
            if (kind != "video")
                name += std::string(" ") + lang->value;
        // Counting by name makes a duplicated stream show up as 2 instead of vanishing into the
        // same key.
        ++r.streams[name];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            video = static_cast<int>(i);
    }
    const AVCodec* codec = avcodec_find_decoder(f->streams[video]->codecpar->codec_id);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(c, f->streams[video]->codecpar);
    avcodec_open2(c, codec, nullptr);
    AVPacket* p = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // A packet may yield no frame, one or several, so this drains the decoder until it asks for
    // more input or reports the end. Frames come out in display order, which is what lets a code's
    // position in the list be compared with its frame number.
    auto take = [&] {
        while (avcodec_receive_frame(c, frame) == 0) {
            Texture t(frame->width, frame->height);
            // Source and target sizes are equal, so this only converts the pixel format to RGBA.
            // Rows are packed tightly at four bytes per pixel, matching the stride below.
            SwsContext* sws = sws_getContext(
                frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                frame->width, frame->height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
            std::uint8_t* dst[] = {t.editPixels().data()};
            int stride[] = {frame->width * 4};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
            sws_freeContext(sws);
            r.codes.push_back(test::readClipCode(t));
        }
    };
    while (av_read_frame(f, p) >= 0) {
        if (p->stream_index == video) {
            // The flag belongs to the packet and not to the decoded picture, so it is noted here,
            // one entry per video packet.
            r.keyframes.push_back(p->flags & AV_PKT_FLAG_KEY);
            avcodec_send_packet(c, p);
            take();
        } else if (f->streams[p->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) {
            // A timed-text sample: a 16-bit length, then the text; empty ones fill the gaps.
            std::size_t length = p->size >= 2 ? (p->data[0] << 8 | p->data[1]) : 0;
            // For the bytes 0, 5 and then "Hello" the length is 5 and the packet holds 7 bytes, so
            // the text is taken. A larger packet is fine, since style data may follow the text,
            // but a length running past the packet is skipped.
            if (length > 0 && length + 2 <= static_cast<std::size_t>(p->size))
                r.captions.emplace_back(reinterpret_cast<const char*>(p->data) + 2, length);
        }
        // Each successful read hands over a new reference to packet data, which has to be released
        // before the packet is reused.
        av_packet_unref(p);
    }
    // A null packet tells the decoder that the input is over. It then gives up the frames it was
    // still holding back, without which the last codes could be missing.
    avcodec_send_packet(c, nullptr);
    take();
    av_frame_free(&frame);
    av_packet_free(&p);
    avcodec_free_context(&c);
    avformat_close_input(&f);
    return r;
}

TEST(ClipMaker, AShortClipCarriesItsStreamsKeyframesCodesAndCaptions) {
    registerAll();
    std::string pattern = (fs::temp_directory_path() / "refit-clips-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so from here on the string is the path of the
    // new folder.
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    ClipOptions o;
    o.assets = test::assetsDir();
    o.out = pattern;
    o.clips = {1};
    o.seconds = 4;
    o.width = 320;
    o.height = 180;
    // Starting below zero lets a first report of 0 pass the strict comparison. Shares must keep
    // rising and finish at exactly 1.
    double last = -1;
    o.progress = [&](double share) {
        EXPECT_GT(share, last);
        last = share;
    };
    ClipSummary summary = makeClips(o);
    EXPECT_DOUBLE_EQ(last, 1.0);
    ASSERT_EQ(summary.files.size(), 1u);
    // Four seconds give 40 frames, so the clip runs at 10 frames per second.
    EXPECT_EQ(summary.frames, 40);

    ReadBack r = readBack((fs::path(pattern) / "clip1.mp4").string());
    EXPECT_EQ(r.streams, (std::map<std::string, int>{{"video h264", 1},
                                                     {"audio aac eng", 1},
                                                     {"audio aac fra", 1},
                                                     {"subtitle mov_text eng", 1},
                                                     {"subtitle mov_text fra", 1}}));
    ASSERT_EQ(r.keyframes.size(), 40u);
    for (std::size_t i = 0; i < r.keyframes.size(); ++i)
        EXPECT_EQ(r.keyframes[i], i % 5 == 0) << "frame " << i << ": a keyframe every 0.5 s";
    ASSERT_EQ(r.codes.size(), 40u);
    for (std::size_t i = 0; i < r.codes.size(); ++i) {
        EXPECT_TRUE(r.codes[i].valid) << i;
        // A code equal to its position shows that no frame was dropped, repeated or put out of
        // order.
        EXPECT_EQ(r.codes[i].frame, static_cast<int>(i));
        EXPECT_EQ(r.codes[i].clip, 1);
    }
    // The first segment of clip 1 starts at 2 s: one caption in each language by then.
    ASSERT_EQ(r.captions.size(), 2u);
    // The English caption comes before the French one in the file. The loop over the caption files
    // below relies on that order when it pairs them by index.
    EXPECT_NE(r.captions[0].find("Crested blade"), std::string::npos) << r.captions[0];
    EXPECT_NE(r.captions[1].find("Lame à crête"), std::string::npos) << r.captions[1];
    EXPECT_FALSE(fs::exists(fs::path(pattern) / ".clip1.mp4.partial"));

    // The caption files beside the clip say what its caption streams say, at the same times.
    EXPECT_EQ(summary.captionFiles,
              (std::vector<std::string>{(fs::path(pattern) / "clip1.vtt").string(),
                                        (fs::path(pattern) / "fr/clip1.vtt").string()}));
    for (std::size_t lang = 0; lang < 2; ++lang) {
        const std::string& file = summary.captionFiles.at(lang);
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        CaptionTrack track;
        ASSERT_NO_THROW(track = CaptionTrack::parseWebVtt(text, file)) << text;
        ASSERT_EQ(track.cues().size(), 1u) << text;
        EXPECT_EQ(track.cues()[0].text, r.captions[lang]);
        // The caption appears 0.15 s after its segment begins at 2 s.
        EXPECT_DOUBLE_EQ(track.cues()[0].start, 2.15);
        EXPECT_GT(track.cues()[0].end, track.cues()[0].start);
    }
    EXPECT_FALSE(fs::exists(fs::path(pattern) / ".clip1.vtt.partial"));

    // A clip made again without narration has no captions, and no caption file says otherwise.
    o.narration = false;
    o.seconds = 1;
    // The callback must go, because its last share is already 1 and any report from a second run
    // would fail the rising check.
    o.progress = nullptr;
    summary = makeClips(o);
    EXPECT_TRUE(summary.captionFiles.empty());
    // The first run left these files in the same folder, so the second run has to delete them, not
    // merely refrain from writing them.
    EXPECT_FALSE(fs::exists(fs::path(pattern) / "clip1.vtt"));
    EXPECT_FALSE(fs::exists(fs::path(pattern) / "fr/clip1.vtt"));
    EXPECT_TRUE(readBack((fs::path(pattern) / "clip1.mp4").string()).captions.empty());
    fs::remove_all(pattern);
}

TEST(ClipMaker, CaptionFilesAreWebVttThatReadsBackAsWritten) {
    struct Case {
        ClipCaption caption;
        const char* cue; // as written, "" when left out
        const char* read;
    };
    // A caption is a start, a duration and a text, so 2.15 and 2.7 end at 4.850. Times are rounded
    // to milliseconds, and hours appear only once needed, as in 3599.5 + 1 = 01:00:00.500. Blank
    // lines inside a text are dropped because a blank line ends a cue in WebVTT. A caption with no
    // text or no duration leaves no cue.
    const Case cases[] = {
        {{2.15, 2.7, "Opening flake"}, "00:02.150 --> 00:04.850\nOpening flake\n", "Opening flake"},
        {{61.0004, 1, "Core"}, "01:01.000 --> 01:02.000\nCore\n", "Core"},
        {{3599.5, 1, "Late"}, "59:59.500 --> 01:00:00.500\nLate\n", "Late"},
        {{1, 1, "A <b> & --> c"},
         "00:01.000 --> 00:02.000\nA &lt;b&gt; &amp; --&gt; c\n",
         "A <b> & --> c"},
        {{1, 1, "one\n\n\ntwo\n"}, "00:01.000 --> 00:02.000\none\ntwo\n", "one\ntwo"},
        {{1, 1, "\n"}, "", ""},
        {{1, 0, "no time"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.text);
        std::string file = webVttOf({c.caption});
        // A blank line separates the header from the cue, and a caption that was left out leaves
        // the header alone.
        EXPECT_EQ(file, std::string("WEBVTT\n") + (*c.cue ? "\n" : "") + c.cue);
        CaptionTrack track = CaptionTrack::parseWebVtt(file, "test.vtt");
        // The probe lies a millisecond after the start, which is inside the cue even when the
        // written start was rounded. Where no cue exists the text is empty.
        EXPECT_EQ(track.textAt(c.caption.start + 0.001), c.read);
    }
    // Cues come out in start order, whatever order they were added in.
    EXPECT_EQ(webVttOf({{5, 1, "b"}, {1, 1, "a"}}),
              "WEBVTT\n\n00:01.000 --> 00:02.000\na\n\n00:05.000 --> 00:06.000\nb\n");
}

TEST(ClipMaker, ABrokenVideoDataFileIsNamedAndNoClipIsWritten) {
    std::string pattern = (fs::temp_directory_path() / "refit-clips-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    fs::path root = pattern;
    fs::create_directories(root / "video");
    std::ofstream(root / "video/videodata.txt") << "heading\nheading\n001  00:0x:02  Flake\n";
    ClipOptions o;
    o.assets = root;
    try {
        makeClips(o);
        // This is reached only if nothing was thrown. An exception of another type is not caught
        // below and fails the test too.
        ADD_FAILURE() << "accepted a broken file";
    } catch (const ClipError& e) {
        EXPECT_NE(std::string(e.what()).find("video/videodata.txt: line 2"), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(fs::exists(root / "clips/clip0.mp4"));
    fs::remove_all(root);
}

} // namespace
} // namespace refit
