/*
 * Renders short videos of a model made of pieces, with the pieces coming off one after another,
 * and writes each as an MP4, with WebVTT captions when there is narration. planSegments turns a
 * fixed-layout text file and one JSON record per piece into a timed list with labels and
 * narration. makeClips sets up a small scene around the model and, for each requested clip, lays
 * the speech into two sound tracks, then poses, renders and overlays frame after frame. Files are
 * written under partial names and renamed once complete. Failures are reported as ClipError.
 */
#include "clips/ClipMaker.h"

#include "clips/detail/Mp4Writer.h"
#include "clips/detail/Narration.h"
#include "clips/detail/TextPainter.h"
#include "platform/assets/AssetStore.h"
#include "platform/backends/Screen.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace refit {

namespace fs = std::filesystem;

namespace {

constexpr const char* Font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The video-data file's blocks: first and last line of each clip's pieces.
constexpr int Blocks[3][2] = {{2, 53}, {57, 90}, {94, 110}};

// Reads the file in binary mode, so line ends and UTF-8 bytes reach the caller unchanged. A file
// that can't be opened is a ClipError, which passes straight through the JSON handler in
// planSegments.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in)
        throw ClipError(fmt::format("{}: cannot open the file", p.string()));
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One kind of piece: the label prefix that selects it, the French words that replace this prefix,
// and a sentence on the kind in each language for the narration.
struct Phrase {
    const char* prefix;
    const char* french;
    const char* en;
    const char* fr;
};
// Longest prefixes first: "Blade" would also match "Bladelet".
const Phrase Phrases[] = {
    {"Opening flake", "Éclat d'ouverture",
     "The first blow opens the nodule and makes the platform.",
     "Le premier coup ouvre le rognon et donne le plan de frappe."},
    {"Cortical flake", "Éclat cortical", "A flake that strips the chalky cortex off the nodule.",
     "Un éclat qui enlève le cortex crayeux du rognon."},
    {"Shaping flake", "Éclat de mise en forme", "A flake that shapes the crest.",
     "Un éclat qui façonne la crête."},
    {"Crested blade", "Lame à crête", "The first blade, struck down the crest.",
     "La première lame, détachée le long de la crête."},
    {"Core tablet", "Tablette de ravivage", "A slice that renews the striking platform.",
     "Une tablette qui ravive le plan de frappe."},
    {"Bladelet", "Lamelle", "A small blade from the shrinking core.",
     "Une petite lame du nucléus qui s'épuise."},
    {"Blade", "Lame", "A long, narrow blade struck from the platform.",
     "Une lame longue et étroite, détachée depuis le plan de frappe."},
    {"Core", "Nucléus", "The core: what was left of the nodule.",
     "Le nucléus : ce qui reste du rognon."},
};

// The first entry whose prefix starts the label wins, which is why the table's order matters. The
// result points into the static table and stays valid; null means the label is of no known kind,
// and callers must handle that.
const Phrase* phraseOf(const std::string& label) {
    for (const Phrase& p : Phrases)
        if (label.rfind(p.prefix, 0) == 0)
            return &p;
    return nullptr;
}

// Cuts at the first ". " (keeping the period) or the first line break, whichever comes earlier;
// text with neither is returned whole. The result therefore never holds a line break, which
// planSegments relies on when it uses one as a separator.
std::string firstSentence(const std::string& text) {
    std::size_t end = text.find(". ");
    std::size_t para = text.find('\n');
    std::size_t cut = std::min(end == std::string::npos ? text.size() : end + 1,
                               para == std::string::npos ? text.size() : para);
    return text.substr(0, cut);
}

// Smoothstep: eases in and out between 0 and 1, and inputs outside that range are clamped. For
// example 0.25 gives 0.0625 * 2.5 = 0.15625, and 0.5 gives 0.5.
double smooth(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

// The strip along the bottom edge that the tests read: 16 cells of width/16 by height/15.
void drawCode(std::uint8_t* rgba, int w, int h, int frame, int clip) {
    // Cells 0 to 10 hold the frame number, lowest bit first, cells 12 and 13 the clip number, and
    // cell 15 is always white; 11 and 14 stay black. Frame 5 of clip 2 lights cells 0, 2, 13 and
    // 15. At a height of 360 the strip starts at row 328 and is 24 rows high.
    int cellW = w / 16, cellH = h / 15, stripY = h * 328 / 360;
    auto fill = [&](int x0, int x1, std::uint8_t v) {
        for (int y = stripY; y < std::min(h, stripY + cellH); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
                std::uint8_t* p = rgba + (static_cast<std::size_t>(y) * w + x) * 4;
                p[0] = p[1] = p[2] = v;
                p[3] = 255;
            }
    };
    // Black goes over the full width first, so that a zero bit reads as black whatever picture
    // lies beneath.
    fill(0, w, 0);
    for (int bit = 0; bit <= 10; ++bit)
        if (frame & (1 << bit))
            fill(bit * cellW, (bit + 1) * cellW, 255);
    for (int bit = 0; bit < 2; ++bit)
        if (clip & (1 << bit))
            fill((12 + bit) * cellW, (13 + bit) * cellW, 255);
    fill(15 * cellW, 16 * cellW, 255);
}

// Darkens the rows from y0 up to, but not including, y1 and leaves the alpha channel alone. With
// alpha 150 a value of 200 becomes 200 * 105 / 255 = 82. Only y0 is clamped, so the caller must
// keep y1 within the image height.
void shade(std::uint8_t* rgba, int w, int y0, int y1, int alpha) {
    for (int y = std::max(0, y0); y < y1; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = rgba + (static_cast<std::size_t>(y) * w + x) * 4;
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<std::uint8_t>(p[k] * (255 - alpha) / 255);
        }
}

// Indexed by clip number, then English and French. The title card shows both, one above the other,
// until the clip's first piece starts.
const char* const ClipTitles[3][2] = {
    {"The opening, decortication and shaping", "Ouverture, décorticage et mise en forme"},
    {"The crested blade and the blades", "La lame à crête et les lames"},
    {"The core tablet, the bladelets and the core", "Tablette, lamelles et nucléus"}};

// Where each of the clip's languages (Mp4Options::languages) has its caption file: the
// assets' own language beside the clip, the others in their language folder.
const char* const CaptionFolders[] = {"", "fr"};

// Rounds to whole milliseconds before splitting, so that a carry reaches the seconds and minutes:
// 59.9996 becomes 01:00.000. Negative times count as zero, and the hours appear only when there
// are some, so 75.5 gives 01:15.500.
std::string vttTime(double seconds) {
    long long ms = std::llround(std::max(0.0, seconds) * 1000);
    long long h = ms / 3600000, m = ms / 60000 % 60, sec = ms / 1000 % 60, frac = ms % 1000;
    if (h > 0)
        return fmt::format("{:02}:{:02}:{:02}.{:03}", h, m, sec, frac);
    return fmt::format("{:02}:{:02}.{:03}", m, sec, frac);
}

// The stream is closed before it is tested, because buffered text may fail to reach the disk only
// at that point.
void writeFile(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
        throw ClipError(fmt::format("{}: cannot write the file", file.string()));
}

} // namespace

// Takes the captions by value since it sorts them. Each cue's text is escaped and stripped of
// carriage returns and blank lines; cues left without text or without a positive duration are
// dropped, so the result may be the bare header.
std::string webVttOf(std::vector<ClipCaption> captions) {
    // Stable, so captions with the same start keep the order in which they were added.
    std::stable_sort(captions.begin(), captions.end(),
                     [](const ClipCaption& a, const ClipCaption& b) { return a.start < b.start; });
    std::string out = "WEBVTT\n";
    for (const ClipCaption& c : captions) {
        std::string text;
        for (char ch : c.text) {
            if (ch == '&')
                text += "&amp;";
            else if (ch == '<')
                text += "&lt;";
            else if (ch == '>')
                text += "&gt;";
            else if (ch == '\r')
                continue;
            else if (ch == '\n' && (text.empty() || text.back() == '\n'))
                continue; // a blank line would end the cue
            else
                text += ch;
        }
        // The loop above lets a single line break through at the end of the text; with the one the
        // format adds, it would make an extra blank line.
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (text.empty() || !(c.duration > 0))
            continue;
        out +=
            fmt::format("\n{} --> {}\n{}\n", vttTime(c.start), vttTime(c.start + c.duration), text);
    }
    return out;
}

// Swaps only the matched prefix and keeps the rest, so "Blade 12" becomes "Lame 12". A label of no
// known kind comes back unchanged.
std::string frenchLabel(const std::string& label) {
    const Phrase* p = phraseOf(label);
    if (!p)
        return label;
    return p->french + label.substr(std::strlen(p->prefix));
}

// Builds the timeline in three steps: split the file into lines, read a start time and a record
// for each line in Blocks, then derive each end from the following start. Segments come out in
// record order, grouped by clip, with starts strictly rising within a clip; makeClips depends on
// that order.
std::vector<ClipSegment> planSegments(const ClipOptions& o) {
    std::string text = readText(o.assets / o.videoData);
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = text.find('\n', from);
        lines.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            break;
        from = at + 1;
    }
    std::vector<ClipSegment> segments;
    // Record numbers run on across the clips and skip the lines between blocks. With a file that
    // fills all three blocks, clip 0 has records 0 to 51, clip 1 has 52 to 85 and clip 2 has 86 to
    // 102. A file that ends early just yields fewer segments.
    int record = 0;
    for (int clip = 0; clip < 3; ++clip)
        for (int j = Blocks[clip][0]; j <= Blocks[clip][1] && j < static_cast<int>(lines.size());
             ++j, ++record) {
            const std::string& l = lines[static_cast<std::size_t>(j)];
            // Two characters: digits, blanks around them, a sign in front.
            auto number = [&](std::size_t at) {
                std::string field = l.substr(at, 2);
                std::size_t a = field.find_first_not_of(' '), b = field.find_last_not_of(' ');
                std::string core = a == std::string::npos ? "" : field.substr(a, b - a + 1);
                std::size_t digits = !core.empty() && (core[0] == '-' || core[0] == '+') ? 1 : 0;
                // The checks leave one or two digits with at most one sign, so std::stoi below can
                // neither fail nor overflow. An all-blank field or a lone sign is an error.
                bool ok = core.size() > digits &&
                          std::all_of(core.begin() + static_cast<std::ptrdiff_t>(digits),
                                      core.end(), [](unsigned char c) { return std::isdigit(c); });
                if (!ok)
                    throw ClipError(
                        fmt::format("{}: line {}: no time in \"{}\"", o.videoData, j, l));
                return std::stoi(core);
            };
            // The last field read covers characters 11 and 12, so 13 characters are the least that
            // number() can work on.
            if (l.size() < 13)
                throw ClipError(fmt::format("{}: line {}: too short for a piece line: \"{}\"",
                                            o.videoData, j, l));
            ClipSegment s;
            s.record = record;
            s.clip = clip;
            // Minutes stand at characters 8 and 9, seconds at 11 and 12: " 1" and "05" give 65
            // seconds.
            s.start = number(8) * 60 + number(11);
            fs::path file = o.assets / o.records / fmt::format("piece_{:03}.json", record);
            nlohmann::json r;
            try {
                r = nlohmann::json::parse(readText(file));
            } catch (const nlohmann::json::exception& e) {
                throw ClipError(fmt::format("{}: not valid JSON: {}", file.string(), e.what()));
            }
            // A record without labelText falls back on the first three characters of its line.
            s.label = r.value("labelText", l.substr(0, 3));
            const Phrase* phrase = phraseOf(s.label);
            // The detail text's first sentence, which mostly names the piece itself.
            std::string first = firstSentence(r.value("detailText", ""));
            // Lower-case copies for the comparison only; the narration keeps the original
            // spelling.
            std::string lower = first, name = s.label;
            for (auto* t : {&lower, &name})
                std::transform(t->begin(), t->end(), t->begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            // The label counts as named if it occurs within the first label length plus four
            // characters, which leaves room for an opening "The ". For "Blade 3" that is 11
            // characters, just enough for "The blade 3". Otherwise the label is put in front, so
            // the listener hears which piece it is.
            s.narrationEn = lower.substr(0, name.size() + 4).find(name) != std::string::npos
                                ? first
                                : s.label + ". " + first;
            s.narrationFr = frenchLabel(s.label) + ". " + (phrase ? phrase->fr : "");
            // The line break separates the full text from the shorter one; makeClips splits there
            // and speaks only one of the two. French has no such second part.
            if (phrase)
                s.narrationEn += std::string("\n") + phrase->en; // the shorter one, if needed
            segments.push_back(s);
        }
    for (std::size_t i = 0; i < segments.size(); ++i) {
        bool last = i + 1 == segments.size() || segments[i + 1].clip != segments[i].clip;
        // A segment lasts until the next one in its clip starts. The last runs to the clip's end,
        // or one second past its own start if that is later: with a length of 60 and a start of 62
        // it ends at 63. Equal or falling starts are caught below, so every segment has a positive
        // length, which the animation divides by.
        segments[i].end = last ? std::max(o.seconds, segments[i].start + 1) : segments[i + 1].start;
        if (segments[i].end <= segments[i].start)
            throw ClipError(fmt::format("{}: piece {} starts at {} s, not before the next one",
                                        o.videoData, segments[i].record, segments[i].start));
    }
    return segments;
}

// Plans first, so that bad input data fails before anything is rendered. The scene, the screen and
// the narrator are set up once and shared by all requested clips. Each clip is finished and put in
// place before the next begins, so an error in a later clip leaves the earlier ones standing.
ClipSummary makeClips(const ClipOptions& o) {
    std::vector<ClipSegment> segments = planSegments(o);
    fs::path out = o.out.empty() ? o.assets / "clips" : o.out;
    std::error_code ec;
    fs::create_directories(out, ec);
    // The frame rate must be even because the key frame distance is half of it, and at least 2 so
    // that this distance isn't zero. Writing the length test as a negation also rejects NaN.
    if (o.width < 64 || o.height < 36 || o.fps < 2 || o.fps % 2 != 0 || !(o.seconds > 0))
        throw ClipError("the clips need at least 64x36 pixels, an even frame rate and a length");
    int frames = static_cast<int>(std::lround(o.seconds * o.fps));
    // 2047 is the largest number that fits the eleven frame bits drawCode paints.
    if (frames > 2047)
        throw ClipError("a clip's frame numbers take eleven bits: at most 2047 frames");

    // Must outlive the raw SceneObject pointers taken below, which point at objects it holds.
    World world(o.assets);
    // The clip's own little stage: the specimen on a turntable before a grey backdrop, against
    // which both the pale cortex and the dark flint read.
    std::string scene = fmt::format(R"({{"name": "Clip", "objects": [
      {{"name": "Camera", "position": [0, 0.12, -1.3], "rotation": [5, 0, 0],
       "components": [{{"type": "Camera", "isMain": true, "nearClipPlane": 0.01,
                       "farClipPlane": 10, "backgroundColor": [0.34, 0.36, 0.4, 1]}}]}},
      {{"name": "Light", "rotation": [50, -30, 0], "components": [{{"type": "Light"}}]}},
      {{"name": "Turntable", "components": [{{"type": "ModelInstance", "model": "{}"}}]}}]}})",
                                    o.model);
    try {
        world.addScene(SceneFile::parse(world, scene, "the clips' scene"));
    } catch (const std::exception& e) {
        throw ClipError(e.what());
    }
    std::unique_ptr<Screen> screen;
    try {
        screen = openScreen(world, WindowOptions{false, o.width, o.height, "refit", false});
        screen->setScreenSize(o.width, o.height);
    } catch (const std::exception& e) {
        throw ClipError(fmt::format("no rendering: {}", e.what()));
    }
    SceneObject* turntable = world.findObject("Turntable");
    // The model's root node is the turntable's first child, and the root's own children are the
    // pieces.
    SceneObject* root =
        turntable && !turntable->children().empty() ? &*turntable->children().front() : nullptr;
    if (!root)
        throw ClipError(fmt::format("{}: the model has no root node", o.model));
    std::vector<SceneObject*> pieces;
    for (auto& c : root->children())
        pieces.push_back(&*c);
    // The assembled positions, taken before anything moves; each frame starts again from them.
    std::vector<Vec3> rest;
    for (SceneObject* p : pieces)
        rest.push_back(p->localPosition());
    int n = static_cast<int>(pieces.size());
    if (static_cast<int>(segments.size()) > n)
        throw ClipError(fmt::format("the video-data file names {} pieces, the model has {}",
                                    segments.size(), n));
    // The model lists its pieces in the reverse of striking order: of 103 children, record 0 is
    // the last and record 102 the first. If the model has more pieces than the file names, the
    // extra ones have the highest record numbers and so stay visible throughout.
    auto pieceOf = [&](int record) { return n - 1 - record; };

    clips::TextPainter text(Font);
    std::unique_ptr<clips::Narrator> narrator;
    if (o.narration)
        narrator = std::make_unique<clips::Narrator>();
    int rate = narrator ? narrator->sampleRate() : 22050;

    ClipSummary summary;
    summary.segments = segments;
    int totalFrames = frames * static_cast<int>(o.clips.size()), done = 0;
    for (int clip : o.clips) {
        if (clip < 0 || clip > 2)
            throw ClipError(fmt::format("there is no clip {}", clip));
        // Segments that start after the clip's end are left out. The pointers go into segments,
        // which must not be changed from here on.
        std::vector<const ClipSegment*> mine;
        for (const ClipSegment& s : segments)
            if (s.clip == clip && s.start < o.seconds)
                mine.push_back(&s);
        fs::path file = out / fmt::format("clip{}.mp4", clip);
        // Kept in the same folder as the final file, so that putting it in place is a plain rename
        // and an existing clip stays whole until then.
        fs::path partial = out / fmt::format(".clip{}.mp4.partial", clip);
        std::vector<ClipCaption> captions[2];
        clips::Mp4Options mp4;
        mp4.width = o.width;
        mp4.height = o.height;
        mp4.fps = o.fps;
        // Gives two key frames per second.
        mp4.keyframeEvery = o.fps / 2;
        mp4.crf = o.crf;
        mp4.sampleRate = rate;
        try {
            clips::Mp4Writer writer(partial.string(), mp4);
            if (narrator) {
                std::vector<std::int16_t> sound[2];
                // Both tracks start as silence over the full clip length, and the speech is copied
                // in at its time.
                for (auto& s : sound)
                    s.assign(static_cast<std::size_t>(o.seconds * rate), 0);
                for (const ClipSegment* s : mine) {
                    // Leaves 0.15 s of silence before the speech and as much after it. A segment
                    // from 10 to 16 has room for 5.7 s, spoken from 10.15 to 15.85.
                    double room = std::min(s->end, o.seconds) - s->start - 0.3;
                    const std::string* texts[2] = {&s->narrationEn, &s->narrationFr};
                    for (int lang = 0; lang < 2; ++lang) {
                        // The full text if it fits the segment, else shorter ones.
                        std::string full = *texts[lang];
                        std::vector<std::string> tries;
                        std::size_t nl = full.find('\n');
                        // Candidates run from longest to shortest: the full text, the label with
                        // the short phrase where there is one, then the label alone. If not even
                        // the label fits, it is used all the same and cut off below.
                        tries.push_back(full.substr(0, nl));
                        if (nl != std::string::npos)
                            tries.push_back(s->label + ". " + full.substr(nl + 1));
                        tries.push_back(lang == 0 ? s->label : frenchLabel(s->label));
                        std::vector<std::int16_t> voice;
                        std::string said;
                        for (const std::string& t : tries) {
                            voice = narrator->speak(t, lang == 0 ? "en" : "fr");
                            said = t;
                            if (voice.size() <= static_cast<std::size_t>(room * rate))
                                break;
                        }
                        // Only ever shortens the voice, as the limit is the smaller of the two
                        // sizes. The inner maximum makes the limit zero when the segment has less
                        // than 0.3 s.
                        voice.resize(std::min(
                            voice.size(), static_cast<std::size_t>(std::max(0.0, room) * rate)));
                        auto at = static_cast<std::size_t>((s->start + 0.15) * rate);
                        for (std::size_t i = 0; i < voice.size() && at + i < sound[lang].size();
                             ++i)
                            sound[lang][at + i] = voice[i];
                        // The caption holds the text that was really spoken, not the full one, and
                        // lasts at least half a second. The same caption goes into the MP4 and
                        // into the list for the WebVTT file, so the two agree.
                        ClipCaption caption{s->start + 0.15, std::max(0.5, room), said};
                        writer.addCaption(static_cast<std::size_t>(lang), caption.start,
                                          caption.duration, caption.text);
                        captions[lang].push_back(std::move(caption));
                    }
                }
                writer.setSound(0, std::move(sound[0]));
                writer.setSound(1, std::move(sound[1]));
            }
            const std::uint8_t white[4] = {255, 255, 255, 255};
            const std::uint8_t soft[4] = {225, 228, 232, 255};
            for (int f = 0; f < frames; ++f) {
                double t = static_cast<double>(f) / o.fps;
                const ClipSegment* now = nullptr;
                // The starts rise within a clip, so the last match is the latest piece to have
                // started. Before the first start it stays null.
                for (const ClipSegment* s : mine)
                    if (s->start <= t)
                        now = s;
                // Before its first piece a clip shows the state the earlier clips left: everything
                // from its own first record on. With no segments at all the value n hides every
                // piece.
                int current = now ? now->record : (mine.empty() ? n : mine.front()->record);
                // The refit turns; the pieces struck before are gone.
                Quat yaw = glm::angleAxis(glm::radians(float(12 * t)), Vec3(0, 1, 0));
                root->setLocalRotation(yaw);
                for (int r = 0; r < n; ++r) {
                    SceneObject* p = pieces[static_cast<std::size_t>(pieceOf(r))];
                    p->setActive(r >= current);
                    // Every piece is put back in each frame, so no pose is carried over from the
                    // previous frame or clip; the current piece alone is moved again below.
                    p->setLocalPosition(rest[static_cast<std::size_t>(pieceOf(r))]);
                    p->setLocalRotation(Quat(1, 0, 0, 0));
                }
                if (now) {
                    // The blow, the piece coming away, then turning to show its faces.
                    double u = t - now->start, length = now->end - now->start;
                    // The piece waits 0.25 s, then moves out for 40% of its segment, at most 1.2
                    // s. In a 6 s segment it travels from 0.25 to 1.45 s and is halfway, at 0.12
                    // units, after 0.85 s.
                    double away = std::min(1.2, 0.4 * length);
                    std::size_t i = static_cast<std::size_t>(pieceOf(now->record));
                    // Away from the refit and towards the viewer, whichever way the turntable
                    // faces.
                    Vec3 outward =
                        glm::length(rest[i]) > 1e-6f ? glm::normalize(rest[i]) : Vec3(0, 1, 0);
                    // The camera is on the negative z side. Positions here are local to the
                    // turning root, so the direction to the viewer is rotated back by the inverse
                    // yaw.
                    Vec3 viewer = glm::inverse(yaw) * glm::normalize(Vec3(0, 0.55f, -0.85f));
                    Vec3 dir = glm::normalize(0.6f * outward + viewer);
                    float out = static_cast<float>(0.24 * smooth((u - 0.25) / away));
                    pieces[i]->setLocalPosition(rest[i] + dir * out);
                    // Stays zero until the piece has finished moving out, then turns it by 70
                    // degrees per second.
                    double turn = std::max(0.0, u - 0.25 - away) * 70;
                    pieces[i]->setLocalRotation(glm::angleAxis(
                        glm::radians(float(turn)), glm::normalize(Vec3(0.3f, 1, 0.2f))));
                }
                // Comes after posing and before reading the pixels, and advances the world by
                // exactly one video frame, whatever the rendering takes in real time.
                world.step(1.0f / static_cast<float>(o.fps));
                Texture pixels = screen->readPixels();
                // The drawing below computes pixel offsets from the requested size, so another
                // size would put them in the wrong place or outside the buffer.
                if (pixels.width() != o.width || pixels.height() != o.height)
                    throw ClipError("the renderer gave a frame of another size");
                std::uint8_t* rgba = pixels.editPixels().data();
                // Text sizes follow the height: at 360 rows the large size is 40 and the small one
                // 18, and the title card's band covers rows 30 to 109.
                int big = o.height / 9, small = o.height / 20;
                if (!now || t - now->start < 1.2) {
                    // Title card: the piece's name (or the clip's title before the first piece).
                    shade(rgba, o.width, o.height / 12, o.height / 12 + big * 2, 150);
                    std::string title = now ? now->label : ClipTitles[clip][0];
                    std::string under = now ? frenchLabel(now->label) : ClipTitles[clip][1];
                    text.draw(rgba, o.width, o.height, title, o.width / 2,
                              o.height / 12 + big + big / 6, now ? big : big * 2 / 3, white, true);
                    text.draw(rgba, o.width, o.height, under, o.width / 2,
                              o.height / 12 + big * 2 - big / 6, small, soft, true);
                } else {
                    text.draw(rgba, o.width, o.height, now->label, small, small * 2, small, soft);
                }
                // Drawn after the shading and the text, so that nothing covers the strip.
                drawCode(rgba, o.width, o.height, f, clip);
                writer.addFrame(rgba);
                ++done;
                // The fraction counts frames over all requested clips, so it doesn't start again
                // with each one.
                if (o.progress)
                    o.progress(static_cast<double>(done) / totalFrames);
            }
            writer.finish();
        } catch (const ClipError&) {
            fs::remove(partial, ec);
            throw;
        } catch (const std::exception& e) {
            fs::remove(partial, ec);
            throw ClipError(e.what());
        }
        // The caption files are written whole beside the finished clip, then put in place with
        // it, so that a clip never sits beside another clip's captions.
        std::vector<std::pair<fs::path, fs::path>> vtts;
        // The index also selects the caption list, so CaptionFolders must keep the language order
        // of the sound tracks, English then French, and have no more entries than captions.
        for (std::size_t lang = 0; lang < std::size(CaptionFolders); ++lang) {
            fs::path folder = out / CaptionFolders[lang];
            fs::path vtt = folder / fmt::format("clip{}.vtt", clip);
            if (!narrator) {
                // Without narration the clip has no captions: older ones would be wrong.
                fs::remove(vtt, ec);
                continue;
            }
            fs::create_directories(folder, ec);
            fs::path part = folder / fmt::format(".clip{}.vtt.partial", clip);
            try {
                writeFile(part, webVttOf(captions[lang]));
            } catch (const ClipError&) {
                // Nothing has been renamed yet, so removing the partial files leaves the previous
                // clip as it was.
                fs::remove(partial, ec);
                for (auto& [made, _] : vtts)
                    fs::remove(made, ec); // the partial files written so far
                fs::remove(part, ec);
                throw;
            }
            vtts.emplace_back(part, vtt);
        }
        // The clip goes first and the captions follow only if that worked; every caption file has
        // been written in full by now.
        fs::rename(partial, file, ec);
        if (ec) {
            for (auto& [part, _] : vtts)
                fs::remove(part, ec);
            throw ClipError(
                fmt::format("{}: cannot replace the clip ({})", file.string(), ec.message()));
        }
        for (auto& [part, vtt] : vtts) {
            fs::rename(part, vtt, ec);
            if (ec)
                throw ClipError(fmt::format("{}: cannot replace the captions ({})", vtt.string(),
                                            ec.message()));
            // Only files that are in place under their final names are listed in the summary.
            summary.captionFiles.push_back(vtt.string());
        }
        summary.files.push_back(file.string());
        summary.frames += frames;
        summary.seconds += o.seconds;
    }
    return summary;
}

} // namespace refit
