/*
 * Turns a WebVTT text into timed cues and answers which text is due at a moment of the clip.
 * parseWebVtt splits the input into lines, skips the header, then takes one block at a time, a
 * block ending at an empty line; readTimestamp reads the cue times and plainText cleans each
 * payload line. The first thing it can't accept throws CaptionError with the label and line
 * number, so a caller gets a whole track or none. textAt then scans the stored cues, which stay in
 * file order and may overlap.
 */
#include "platform/video/CaptionTrack.h"

#include <fmt/format.h>

#include <optional>

namespace refit {

namespace {

// Keeps error messages short: a line over 60 chars is cut there and ends in "...".
std::string excerpt(std::string_view line) {
    constexpr std::size_t Max = 60;
    return line.size() > Max ? std::string(line.substr(0, Max)) + "..." : std::string(line);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads [hh:]mm:ss.ttt at pos, advancing it; nothing when the text there is not a timestamp.
std::optional<double> readTimestamp(std::string_view s, std::size_t& pos) {
    // Reads a run of minDigits to maxDigits digits at pos. A digit left over after maxDigits fails
    // it, so "00:012.000" is refused rather than read as 01.
    auto number = [&](std::size_t minDigits, std::size_t maxDigits) -> std::optional<long> {
        std::size_t begin = pos;
        long value = 0;
        while (pos < s.size() && isDigit(s[pos]) && pos - begin < maxDigits)
            value = value * 10 + (s[pos++] - '0');
        std::size_t n = pos - begin;
        if (n < minDigits || (pos < s.size() && isDigit(s[pos])))
            return std::nullopt;
        return value;
    };
    // Up to nine digits, since this may turn out to be hours; nine still fit a 32-bit long.
    // Whether it means hours or minutes shows only once a second colon is found. On failure pos
    // may already have moved, so callers give up or pass a throwaway position.
    auto first = number(2, 9);
    if (!first || pos >= s.size() || s[pos] != ':')
        return std::nullopt;
    ++pos;
    auto second = number(2, 2);
    if (!second)
        return std::nullopt;
    long hours = 0, minutes = *first, seconds = 0;
    if (pos < s.size() && s[pos] == ':') {
        ++pos;
        auto third = number(2, 2);
        if (!third)
            return std::nullopt;
        hours = *first;
        minutes = *second;
        seconds = *third;
    } else {
        seconds = *second;
    }
    if (pos >= s.size() || s[pos] != '.')
        return std::nullopt;
    ++pos;
    auto millis = number(3, 3);
    if (!millis || minutes > 59 || seconds > 59)
        return std::nullopt;
    // "01:02:03.500" gives 3600 + 120 + 3 + 0.5 = 3723.5; "01:02.500" gives 62.5. Without hours
    // the minutes are still held to 59, so "75:00.000" is refused.
    return hours * 3600.0 + minutes * 60.0 + seconds + *millis / 1000.0;
}

// The payload as shown: tags (<i>, <v Speaker>, <00:01.000>) dropped, the usual entities decoded.
std::string plainText(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<') {
            std::size_t close = s.find('>', i);
            // A tag that is not closed on its line drops the rest of that line.
            if (close == std::string_view::npos)
                break;
            i = close;
            continue;
        }
        if (s[i] == '&') {
            static const std::pair<std::string_view, std::string_view> entities[] = {
                {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"},    {"&nbsp;", "\u00a0"},
                {"&lrm;", ""},  {"&rlm;", ""}, {"&quot;", "\""}, {"&apos;", "'"}};
            bool replaced = false;
            for (auto& [name, text] : entities)
                if (s.substr(i).starts_with(name)) {
                    out += text;
                    // Steps to the entity's last character, and the loop's ++i past it. Decoded
                    // text is not scanned again: "&amp;lt;" becomes "&lt;", not "<".
                    i += name.size() - 1;
                    replaced = true;
                    break;
                }
            if (replaced)
                continue;
        }
        out += s[i];
    }
    return out;
}

} // namespace

CaptionTrack CaptionTrack::parseWebVtt(std::string_view text, std::string_view label) {
    // Views into text, empty lines included: they separate the blocks, and keeping them makes
    // index + 1 the line number in errors.
    std::vector<std::string_view> lines;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    for (std::size_t begin = 0; begin <= text.size();) {
        std::size_t end = text.find_first_of("\r\n", begin);
        if (end == std::string_view::npos) {
            if (begin < text.size())
                lines.push_back(text.substr(begin));
            break;
        }
        lines.push_back(text.substr(begin, end - begin));
        // "\r\n" counts as one line end, a lone "\r" or "\n" as one too. In "a\r\nb" the end is at
        // 1 and the next line begins at 3.
        begin = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    auto fail = [&](std::size_t index, const std::string& what) -> CaptionError {
        return CaptionError(fmt::format("{}: line {}: {}", label, index + 1, what));
    };
    // After the signature only a space or tab may follow on the line, so "WEBVTTX" is refused.
    if (lines.empty() || !lines[0].starts_with("WEBVTT") ||
        (lines[0].size() > 6 && lines[0][6] != ' ' && lines[0][6] != '\t'))
        throw fail(0, fmt::format("expected \"WEBVTT\" to open the file, found \"{}\"",
                                  excerpt(lines.empty() ? "" : lines[0])));
    CaptionTrack track;
    std::size_t i = 1;
    // The header runs to the first blank line.
    while (i < lines.size() && !lines[i].empty())
        ++i;
    while (i < lines.size()) {
        if (lines[i].empty()) {
            ++i;
            continue;
        }
        std::size_t block = i;
        std::size_t blockEnd = i;
        while (blockEnd < lines.size() && !lines[blockEnd].empty())
            ++blockEnd;
        std::string_view head = lines[block];
        bool comment = head == "NOTE" || head.starts_with("NOTE ") || head.starts_with("NOTE\t");
        bool styling = head == "STYLE" || head == "REGION";
        // A first line holding "-->" is not skipped even if it opens with NOTE; it goes on to be
        // read as a timing line and is reported there.
        if ((comment || styling) && head.find("-->") == std::string_view::npos) {
            i = blockEnd;
            continue;
        }
        // A first line that opens with a time is a timing line gone wrong, not an identifier.
        std::size_t probe = 0;
        bool timed = head.find("-->") != std::string_view::npos ||
                     readTimestamp(head, probe).has_value();
        // With an identifier the timing is on the block's second line. An identifier with nothing
        // below it fails here.
        std::size_t timing = timed ? block : block + 1;
        if (timing >= blockEnd)
            throw fail(block, fmt::format("expected a cue timing \"00:01.000 --> 00:04.000\" "
                                          "after the cue identifier \"{}\"",
                                          excerpt(head)));
        std::string_view line = lines[timing];
        std::size_t pos = 0;
        auto badTiming = [&] {
            return fail(timing, fmt::format("expected a cue timing \"00:01.000 --> 00:04.000\", "
                                            "found \"{}\"",
                                            excerpt(line)));
        };
        auto start = readTimestamp(line, pos);
        if (!start)
            throw badTiming();
        // Blanks around the arrow are optional: "00:01.000-->00:04.000" is read too.
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        if (line.substr(pos, 3) != "-->")
            throw badTiming();
        pos += 3;
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        auto end = readTimestamp(line, pos);
        // Cue settings may follow the end time after a space or tab and are ignored; anything
        // joined to the time is an error.
        if (!end || (pos < line.size() && line[pos] != ' ' && line[pos] != '\t'))
            throw badTiming();
        // Keeps each stored span longer than zero, so textAt() can find every cue at its own
        // start.
        if (*end <= *start)
            throw fail(timing, fmt::format("the cue ends at {:.3f} s, not after its start at "
                                           "{:.3f} s",
                                           *end, *start));
        CaptionCue cue{*start, *end, {}};
        for (std::size_t k = timing + 1; k < blockEnd; ++k) {
            // Without the empty line between them, the next cue's timing would otherwise be shown
            // as this cue's text.
            if (lines[k].find("-->") != std::string_view::npos)
                throw fail(k, "a cue's text may not hold \"-->\" (is a blank line missing "
                              "before this cue?)");
            if (!cue.text.empty())
                cue.text += '\n';
            cue.text += plainText(lines[k]);
        }
        track.cues_.push_back(std::move(cue));
        i = blockEnd;
    }
    return track;
}

std::string CaptionTrack::textAt(double seconds) const {
    std::string text;
    // The spans are half open. With cues over 1–4 s and 3–5 s, 3.5 gives both texts and 4 only the
    // second. Cues need not be sorted by time, so the scan doesn't stop early.
    for (const CaptionCue& c : cues_)
        if (seconds >= c.start && seconds < c.end) {
            if (!text.empty())
                text += '\n';
            text += c.text;
        }
    return text;
}

} // namespace refit
