/*
 * Parses WebVTT captions from strings and checks the cues read, the text shown at a given time and
 * the errors for malformed input. Cue times are held in seconds, and textAt answers from those
 * cues. The name passed beside the text leads the error messages; a file that breaks the format
 * throws CaptionError instead of giving a partial track.
 */
#include "platform/video/CaptionTrack.h"

#include <gtest/gtest.h>

namespace refit {
namespace {

TEST(CaptionTrack, CuesAreReadPastIdentifiersNotesAndSettings) {
    // Starts with a byte order mark and uses CRLF line ends. The header lines, the NOTE and the
    // STYLE block must yield no cue, and "intro" is an identifier that must not end up in the
    // caption.
    const char* text = "\xEF\xBB\xBFWEBVTT - the clip's captions\r\n"
                       "Kind: captions\r\n"
                       "\r\n"
                       "NOTE made by hand\r\n"
                       "over two lines\r\n"
                       "\r\n"
                       "STYLE\r\n"
                       "::cue { color: yellow }\r\n"
                       "\r\n"
                       "intro\r\n"
                       "00:00.500 --> 00:02.000 line:90% align:center\r\n"
                       "<v Guide>The stone was <i>broken</i>\r\n"
                       "into 103 pieces &amp; more.\r\n"
                       "\r\n"
                       "\r\n"
                       "01:00:01.250 --> 01:00:03.000\r\n"
                       "An hour in.\r\n";
    CaptionTrack track = CaptionTrack::parseWebVtt(text, "clips/a.vtt");
    ASSERT_EQ(track.cues().size(), 2u);
    EXPECT_DOUBLE_EQ(track.cues()[0].start, 0.5);
    EXPECT_DOUBLE_EQ(track.cues()[0].end, 2.0);
    // Tags are dropped, the entity is decoded, and the line break becomes a single newline without
    // the carriage return.
    EXPECT_EQ(track.cues()[0].text, "The stone was broken\ninto 103 pieces & more.");
    // Hours are optional in a timing; here they are given: 3600 + 1.25 = 3601.25.
    EXPECT_DOUBLE_EQ(track.cues()[1].start, 3601.25);
    EXPECT_EQ(track.cues()[1].text, "An hour in.");
}

TEST(CaptionTrack, TextAtATimeIsTheCuesHoldingIt) {
    CaptionTrack track = CaptionTrack::parseWebVtt("WEBVTT\n\n"
                                                   "00:01.000 --> 00:03.000\nFirst\n\n"
                                                   "00:02.000 --> 00:04.000\nOverlap\n\n"
                                                   "00:05.000 --> 00:06.000\nLast\n",
                                                   "a.vtt");
    struct Case {
        double time;
        const char* text;
    };
    // A cue holds its start but not its end: at 3.0 "First" has gone and "Overlap" remains. At 2.5
    // both hold, and their texts are joined by a newline in file order.
    const Case cases[] = {{0.0, ""},        {1.0, "First"}, {2.5, "First\nOverlap"},
                          {3.0, "Overlap"}, {4.0, ""},      {5.999, "Last"},
                          {6.0, ""},        {-1.0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(track.textAt(c.time), c.text);
    }
    // A header alone, even without a line end, is a valid track with no cues.
    EXPECT_TRUE(CaptionTrack::parseWebVtt("WEBVTT", "empty.vtt").empty());
}

TEST(CaptionTrack, MalformedFilesNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Lines count from 1, blank ones included. An identifier with no timing after it is reported
    // at its own line, as with "lonely" on 3, whereas a bad timing below an identifier is reported
    // at the timing, as with "id" on 4.
    const Case cases[] = {
        {"", "v.vtt: line 1: expected \"WEBVTT\" to open the file, found \"\""},
        {"WEBVTTX\n", "v.vtt: line 1: expected \"WEBVTT\" to open the file, found \"WEBVTTX\""},
        {"1\n00:01.000 --> 00:02.000\nx\n",
         "v.vtt: line 1: expected \"WEBVTT\" to open the file, found \"1\""},
        {"WEBVTT\n\n00:01.000 -> 00:02.000\nx\n",
         "v.vtt: line 3: expected a cue timing \"00:01.000 --> 00:04.000\", found \"00:01.000 "
         "-> 00:02.000\""},
        {"WEBVTT\n\nlonely\n\n00:01.000 --> 00:02.000\nx\n",
         "v.vtt: line 3: expected a cue timing \"00:01.000 --> 00:04.000\" after the cue "
         "identifier \"lonely\""},
        {"WEBVTT\n\nid\n00:01,000 --> 00:02.000\nx\n",
         "v.vtt: line 4: expected a cue timing \"00:01.000 --> 00:04.000\", found \"00:01,000 "
         "--> 00:02.000\""},
        {"WEBVTT\n\n00:61.000 --> 00:62.000\n",
         "v.vtt: line 3: expected a cue timing \"00:01.000 --> 00:04.000\", found \"00:61.000 "
         "--> 00:62.000\""},
        {"WEBVTT\n\n00:01.000 --> 00:02.0000\n",
         "v.vtt: line 3: expected a cue timing \"00:01.000 --> 00:04.000\", found \"00:01.000 "
         "--> 00:02.0000\""},
        {"WEBVTT\n\n00:03.000 --> 00:02.000\nx\n",
         "v.vtt: line 3: the cue ends at 2.000 s, not after its start at 3.000 s"},
        {"WEBVTT\n\n00:01.000 --> 00:02.000\nx\n00:02.000 --> 00:03.000\ny\n",
         "v.vtt: line 5: a cue's text may not hold \"-->\" (is a blank line missing before this "
         "cue?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            CaptionTrack::parseWebVtt(c.text, "v.vtt");
            // Reached only when the parser accepted the text; it records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "parsed";
        } catch (const CaptionError& e) {
            EXPECT_EQ(e.what(), std::string(c.message));
        }
    }
}

} // namespace
} // namespace refit
