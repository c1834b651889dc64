/*
 * Writes the exhibit's content files from the pieces of a specimen summary. writeSpecimenContent
 * walks the pieces in order of removal and, for each, combines a code, a label, a description and
 * a place in the video into an English and a French record, and adds a marker to one scene. A
 * second pass lists the same codes, times and labels as text. The index of a piece in the summary
 * drives everything: file names, codes, clip times and the position told to the visitor, so
 * reordering the pieces changes all of them together.
 */
#include "specimen/SpecimenContent.h"

#include "platform/assets/AssetStore.h"
#include "platform/math/Types.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace refit {

namespace fs = std::filesystem;

namespace {

// The blocks in clipPlace() add up to this: 52 + 34 + 17 = 103. Change the number and the block
// limits together.
constexpr int Pieces = 103;

// Rounds to whole millimetres but never below 1, so a very thin piece reads "1 mm" and not "0 mm".
std::string millimetres(double units) {
    return fmt::format("{:.0f} mm", std::max(1.0, units * SpecimenLengthMm));
}

// A phrase without capital or full stop, because pieceDetail() sets it at the end of a sentence
// after "ends in" or "and".
std::string termination(const SpecimenPiece& p) {
    return p.hinge ? "a hinge termination: the fracture turned outwards and broke off in a "
                     "rounded end instead of running out"
                   : "a feather termination: the fracture thinned out to a sharp, translucent "
                     "edge";
}

std::string cortexShare(const SpecimenPiece& p) {
    // The limits below apply to the rounded percentage: a share of 0.946 becomes 95 and counts as
    // all cortex, while 0.004 becomes 0 and counts as none. A "trace" is therefore 1 to 9 percent.
    int percent = static_cast<int>(std::lround(p.cortex * 100));
    if (percent >= 95)
        return "Its outer face is all cortex, the pale chalky skin of the nodule.";
    if (percent >= 10)
        return fmt::format("About {}% of its outer face is still cortex, the pale chalky skin of "
                           "the nodule; the rest shows the scars of earlier removals.",
                           percent);
    if (percent > 0)
        return "A trace of cortex is left at its edge; its outer face shows the scars of earlier "
               "removals.";
    return "Its outer face carries no cortex, only the scars of earlier removals.";
}

std::string terminationFr(const SpecimenPiece& p) {
    return p.hinge ? "une terminaison réfléchie : la fracture s’est recourbée vers l’extérieur et "
                     "a cassé en une extrémité arrondie au lieu de filer jusqu’au bout"
                   : "une terminaison en plume : la fracture s’est amincie jusqu’à un bord "
                     "tranchant et translucide";
}

std::string cortexShareFr(const SpecimenPiece& p) {
    // The rounding and the limits repeat those of cortexShare(); if they drift apart, the two
    // languages describe the same piece differently.
    int percent = static_cast<int>(std::lround(p.cortex * 100));
    if (percent >= 95)
        return "Sa face externe est entièrement corticale : c’est la peau crayeuse et claire du "
               "rognon.";
    if (percent >= 10)
        return fmt::format("Environ {} % de sa face externe est encore couverte de cortex, la "
                           "peau crayeuse et claire du rognon ; le reste montre les négatifs "
                           "d’enlèvements antérieurs.",
                           percent);
    if (percent > 0)
        return "Une trace de cortex subsiste sur son bord ; sa face externe montre les négatifs "
               "d’enlèvements antérieurs.";
    return "Sa face externe ne porte pas de cortex, seulement les négatifs d’enlèvements "
           "antérieurs.";
}

// The knapping phases as a French reader names them.
std::string phaseFr(const std::string& phase) {
    static const std::pair<const char*, const char*> names[] = {
        {"opening", "ouverture"},     {"decortication", "décorticage"},
        {"shaping", "mise en forme"}, {"crest", "crête"},
        {"blade", "lames"},           {"tablet", "ravivage"},
        {"bladelet", "lamelles"},     {"core", "nucléus"}};
    for (auto& [en, fr] : names)
        if (phase == en)
            return fr;
    // A phase that is not in the table is shown as it is stored.
    return phase;
}

// Follows the branches of pieceDetail() one by one. The placeholders are filled by position, so a
// reworded sentence must keep the order of its arguments or change both. A new phase needs a
// branch in both functions, in pieceLabel() and in phaseFr().
std::string pieceDetailFr(const SpecimenPiece& p, int record, int pieces) {
    std::string size =
        fmt::format("{} de long, {} de large et {} d’épaisseur", millimetres(p.length),
                    millimetres(p.width), millimetres(p.thickness));
    int i = p.phaseIndex + 1;
    std::string text;
    if (p.phase == "opening") {
        text = fmt::format(
            "L’éclat d’ouverture, premier coup de la séquence. Détaché au percuteur dur près de "
            "l’extrémité du rognon, il en a enlevé la calotte arrondie et laissé la surface plane "
            "d’où les lames ont été débitées plus tard. Il mesure {}. {} Sa face interne est une "
            "seule fracture conchoïdale : un bulbe de percussion marqué sous le point d’impact, "
            "des ondes qui en rayonnent, et {}.",
            size, cortexShareFr(p), terminationFr(p));
    } else if (p.phase == "decortication") {
        text = fmt::format(
            "Éclat cortical {} sur {}, détaché pour dépouiller le rognon de son cortex crayeux "
            "afin que le tailleur puisse voir le silex et juger de sa qualité. Il mesure {}. {} "
            "Sous le point d’impact, sa face interne se gonfle en un bulbe de percussion de "
            "percuteur dur ; les ondes qui l’entourent gardent la trace de la fracture qui a "
            "traversé le silex, et il s’achève par {}.",
            i, p.phaseCount, size, cortexShareFr(p), terminationFr(p));
    } else if (p.phase == "shaping") {
        text = fmt::format(
            "Éclat de mise en forme {} sur {}, détaché depuis le bord du bloc vers le milieu de "
            "sa face. Avec les éclats voisins, il a façonné l’arête, ou crête, qui allait guider "
            "la première lame le long de la face. Il mesure {}. {} Il s’achève par {}.",
            i, p.phaseCount, size, cortexShareFr(p), terminationFr(p));
    } else if (p.phase == "crest") {
        text = fmt::format(
            "La lame à crête : la première lame, détachée depuis le plan de frappe tout droit le "
            "long de l’arête préparée par les éclats de mise en forme. Son dos porte leurs "
            "négatifs, venus des deux côtés, et son enlèvement a ouvert la face d’où les lames "
            "régulières ont suivi. Elle mesure {} et s’achève par {}.",
            size, terminationFr(p));
    } else if (p.phase == "blade") {
        text = fmt::format(
            "Lame {} sur {} : un enlèvement long et étroit aux bords presque parallèles, détaché "
            "depuis le plan de frappe le long des nervures laissées par les lames précédentes, si "
            "bien que chaque lame préparait la suivante. Elle mesure {}. Son bulbe petit et "
            "diffus indique un percuteur plus tendre, en bois de cervidé, et elle s’achève par "
            "{}.",
            i, p.phaseCount, size, terminationFr(p));
    } else if (p.phase == "tablet") {
        text = fmt::format(
            "La tablette de ravivage : une tranche détachée en travers du sommet du nucléus pour "
            "renouveler le plan de frappe, dont le bord était devenu écrasé et trop abrupt pour "
            "d’autres lames. Sa face supérieure est l’ancien plan de frappe, avec les petits "
            "négatifs des talons des lames le long de son bord. Elle mesure {}.",
            size);
    } else if (p.phase == "bladelet") {
        // The last placeholder follows the full stop directly: it receives either nothing or a
        // sentence that brings its own leading space.
        text = fmt::format(
            "Lamelle {} sur {}, l’une des petites lames détachées depuis le plan de frappe "
            "renouvelé à mesure que le nucléus diminuait. Elle mesure {} et s’achève par {}.{}",
            i, p.phaseCount, size, terminationFr(p),
            p.hinge ? " Un réfléchissement comme celui-ci laisse une marche sur la face de "
                      "débitage qui rend les coups suivants plus difficiles : le début de la fin "
                      "pour le nucléus."
                    : "");
    } else {
        // The last branch takes "core" and also any phase not named above. It gives the three
        // measures bare and doesn't use the phrase in size.
        text = fmt::format(
            "Le nucléus : ce qui restait du rognon quand le tailleur s’est arrêté, et la pièce "
            "autour de laquelle le remontage est construit. Toutes les autres pièces en ont été "
            "détachées, dans l’ordre où la vue éclatée les retire. Sa face porte les négatifs "
            "des dernières lamelles, leurs bulbes en creux sous le plan de frappe. Il mesure {} "
            "sur {} sur {}.",
            millimetres(p.length), millimetres(p.width), millimetres(p.thickness));
    }
    return text + fmt::format("\n\nPlace dans la séquence : {} sur {} ({}).", record + 1, pieces,
                              phaseFr(p.phase));
}

// Picks the pieces that stand out: those of four phases outright, the first hinged bladelet and
// the longest blade. The piece must be an element of all and record its index there.
bool important(const SpecimenPiece& p, int record, const std::vector<SpecimenPiece>& all) {
    if (p.phase == "opening" || p.phase == "crest" || p.phase == "tablet" || p.phase == "core")
        return true;
    // The search stops just before this record, so the piece doesn't find itself. With hinged
    // bladelets at 90 and 95, 90 finds none before it and is important; 95 finds 90 and is not.
    if (p.phase == "bladelet" && p.hinge)
        return std::none_of(all.begin(), all.begin() + record, [](const SpecimenPiece& q) {
            return q.phase == "bladelet" && q.hinge;
        });
    if (p.phase == "blade") {
        // Other phases count as length 0, so a blade of positive length wins. Of equally long
        // blades the first is taken, which marks a single one.
        auto longest = std::max_element(all.begin(), all.end(), [](const auto& a, const auto& b) {
            return (a.phase == "blade" ? a.length : 0) < (b.phase == "blade" ? b.length : 0);
        });
        // Compares addresses, not contents: a copy of the piece would never match. The caller has
        // to pass a reference into the same vector.
        return &*longest == &p;
    }
    return false;
}

// The shortest rotation that turns the y axis onto n, which must not have zero length because it
// is normalised. For n = (1, 0, 0) the dot product is 0 and the cross product (0, 0, -1), so the
// quaternion is about z = -0.707, w = 0.707: a quarter turn about z.
Quat upTo(const double n[3]) {
    glm::dvec3 to = glm::normalize(glm::dvec3(n[0], n[1], n[2]));
    glm::dvec3 up(0, 1, 0);
    double d = glm::dot(up, to);
    // When n points almost straight down, the cross product and 1 + d both approach zero and there
    // is nothing left to normalise. A half turn about z takes up to down directly.
    if (d < -0.999999)
        return Quat(0, 0, 0, 1); // half a turn about z (w, x, y, z)
    glm::dvec3 axis = glm::cross(up, to);
    // The vector holds x, y, z, w, while the Quat constructor takes w first; hence the changed
    // order in the return.
    glm::dvec4 q(axis, 1 + d);
    q = glm::normalize(q);
    return Quat(static_cast<float>(q.w), static_cast<float>(q.x), static_cast<float>(q.y),
                static_cast<float>(q.z));
}

// Rounds to the nearest multiple of step, which keeps the numbers in the scene file short:
// 0.12345678 with a step of 1e-4 gives about 0.1235.
double rounded(double v, double step) {
    return std::round(v / step) * step;
}

} // namespace

// Maps a piece to its clip and its start and end second. Each clip starts its first piece at
// second 2 and spaces the rest evenly: 3 seconds apart for records 0 to 51, 5 for 52 to 85 and 10
// from 86 on. Record 60 is the ninth of clip 1, so it runs from 2 + 5 * 8 = 42 to 47.
ClipPlace clipPlace(int record) {
    ClipPlace p;
    if (record < 52) {
        p.clip = 0;
        p.second = 2 + 3 * record;
        // A piece ends where the next begins, except the last of its block, which has no successor
        // in the clip and runs to ClipSeconds. Record 51 starts at 155 this way. The other two
        // blocks do the same.
        p.end = record + 1 < 52 ? p.second + 3 : ClipSeconds;
    } else if (record < 86) {
        p.clip = 1;
        p.second = 2 + 5 * (record - 52);
        p.end = record + 1 < 86 ? p.second + 5 : ClipSeconds;
    } else {
        p.clip = 2;
        p.second = 2 + 10 * (record - 86);
        p.end = record + 1 < Pieces ? p.second + 10 : ClipSeconds;
    }
    return p;
}

// Codes count from 1 while records and file names count from 0, so piece_000.json carries code
// "001". The last piece gets "NUC" in place of a number, whatever its phase.
std::string pieceCode(int record, int pieces) {
    return record == pieces - 1 ? "NUC" : fmt::format("{:03}", record + 1);
}

// Phases with several pieces get a number counted from 1; the others get a bare name. A phase
// matching none of the tests is labelled as the core, in line with the last branch of
// pieceDetail().
std::string pieceLabel(const SpecimenPiece& p, ContentLanguage language) {
    int i = p.phaseIndex + 1;
    if (language == ContentLanguage::French) {
        if (p.phase == "opening")
            return "Éclat d’ouverture";
        if (p.phase == "decortication")
            return fmt::format("Éclat cortical {}", i);
        if (p.phase == "shaping")
            return fmt::format("Éclat de mise en forme {}", i);
        if (p.phase == "crest")
            return "Lame à crête";
        if (p.phase == "blade")
            return fmt::format("Lame {}", i);
        if (p.phase == "tablet")
            return "Tablette de ravivage";
        if (p.phase == "bladelet")
            return fmt::format("Lamelle {}", i);
        return "Nucléus";
    }
    if (p.phase == "opening")
        return "Opening flake";
    if (p.phase == "decortication")
        return fmt::format("Cortical flake {}", i);
    if (p.phase == "shaping")
        return fmt::format("Shaping flake {}", i);
    if (p.phase == "crest")
        return "Crested blade";
    if (p.phase == "blade")
        return fmt::format("Blade {}", i);
    if (p.phase == "tablet")
        return "Core tablet";
    if (p.phase == "bladelet")
        return fmt::format("Bladelet {}", i);
    return "Core";
}

// One paragraph chosen by phase, then a blank line and the place in the sequence. French is handed
// over whole to pieceDetailFr().
std::string pieceDetail(const SpecimenPiece& p, int record, int pieces, ContentLanguage language) {
    if (language == ContentLanguage::French)
        return pieceDetailFr(p, record, pieces);
    std::string size = fmt::format("{} long, {} wide and {} thick", millimetres(p.length),
                                   millimetres(p.width), millimetres(p.thickness));
    std::string text;
    if (p.phase == "opening") {
        text = fmt::format(
            "The opening flake, the first blow of the sequence. Struck with a hard hammerstone "
            "near the end of the nodule, it split off the rounded cap and left the flat surface "
            "from which the blades were struck later. It is {}. {} Its inner face is one "
            "conchoidal fracture: a pronounced bulb of percussion under the point of impact, "
            "ripples spreading from it, and {}.",
            size, cortexShare(p), termination(p));
    } else if (p.phase == "decortication") {
        text = fmt::format(
            "Cortical flake {} of {}, struck to strip the chalky cortex off the nodule so that "
            "the knapper could see the flint and judge its quality. It is {}. {} Under the "
            "point of impact its inner face swells into the bulb of percussion of a hard "
            "hammerstone; the ripples around it record the fracture running through the flint, "
            "and it ends in {}.",
            p.phaseIndex + 1, p.phaseCount, size, cortexShare(p), termination(p));
    } else if (p.phase == "shaping") {
        text = fmt::format(
            "Shaping flake {} of {}, struck from the edge of the block towards the middle of its "
            "face. With the flakes beside it, it shaped the ridge, or crest, that would guide the "
            "first blade down the face. It is {}. {} It ends in {}.",
            p.phaseIndex + 1, p.phaseCount, size, cortexShare(p), termination(p));
    } else if (p.phase == "crest") {
        text = fmt::format(
            "The crested blade: the first blade, struck from the platform straight down the "
            "ridge that the shaping flakes had made. Its back carries their scars coming in from "
            "both sides, and its removal opened the face from which the regular blades followed. "
            "It is {}, and ends in {}.",
            size, termination(p));
    } else if (p.phase == "blade") {
        text = fmt::format(
            "Blade {} of {}: a long, narrow removal with nearly parallel edges, struck from the "
            "platform along the ridges left by the blades before it, so that each blade set up "
            "the next. It is {}. Its small, diffuse bulb points to a softer hammer of antler, "
            "and it ends in {}.",
            p.phaseIndex + 1, p.phaseCount, size, termination(p));
    } else if (p.phase == "tablet") {
        text = fmt::format(
            "The core tablet: a slice struck across the top of the core to renew the striking "
            "platform, whose edge had become battered and too steep for further blades. Its "
            "upper face is the old platform, with the small scars of the blades' butts along its "
            "rim. It is {}.",
            size);
    } else if (p.phase == "bladelet") {
        text = fmt::format(
            "Bladelet {} of {}, one of the small blades struck from the renewed platform as the "
            "core grew smaller. It is {}, and ends in {}.{}",
            p.phaseIndex + 1, p.phaseCount, size, termination(p),
            p.hinge ? " A hinge like this one leaves a step on the blade face that makes the "
                      "next blows harder: the beginning of the end for the core."
                    : "");
    } else {
        text = fmt::format(
            "The core: what was left of the nodule when the knapper stopped, and the piece the "
            "refit is built around. Every other piece was struck from it, in the order in which "
            "the exploded view takes them away. Its face carries the negative scars of the last "
            "bladelets, their hollow bulbs under the platform. It measures {} by {} by {}.",
            millimetres(p.length), millimetres(p.width), millimetres(p.thickness));
    }
    // Both index and total are needed here: record 0 of 103 reads "1 of 103 (opening)".
    return text +
           fmt::format("\n\nPlace in the sequence: {} of {} ({}).", record + 1, pieces, p.phase);
}

std::vector<std::string> writeSpecimenContent(const SpecimenSummary& summary,
                                              const fs::path& assets) {
    const auto& pieces = summary.removals;
    int n = static_cast<int>(pieces.size());
    // Checked before anything is written, since clipPlace() and the headings below fit only this
    // number of pieces.
    if (n != Pieces)
        throw SpecimenError(fmt::format("writeSpecimenContent(): the video-data file's blocks "
                                        "take {} pieces, the specimen has {}",
                                        Pieces, n));
    std::error_code ec;
    // These folders must already exist, which catches a wrong assets path before files are
    // scattered there. The error_code form makes is_directory() return false instead of throwing,
    // so the caller gets a SpecimenError that names the folder.
    for (const char* dir : {"records", "video", "scenes"})
        if (!fs::is_directory(assets / dir, ec))
            throw SpecimenError(
                fmt::format("writeSpecimenContent(): {}: no such folder", (assets / dir).string()));
    // Only the French subfolder is made on demand; if it is already there, this is not an error.
    fs::create_directories(assets / "records/fr", ec);
    if (ec)
        throw SpecimenError(fmt::format("writeSpecimenContent(): {}: cannot make the folder: {}",
                                        (assets / "records/fr").string(), ec.message()));
    std::vector<std::string> written;
    // A path joins the returned list only after its write has come back without throwing, and it
    // is kept relative to assets.
    auto write = [&](const std::string& relative, const std::string& text) {
        writeFileAtomically(assets / relative, text);
        written.push_back(relative);
    };

    nlohmann::json markers = nlohmann::json::array();
    for (int r = 0; r < n; ++r) {
        const SpecimenPiece& p = pieces[static_cast<std::size_t>(r)];
        ClipPlace place = clipPlace(r);
        std::string file = fmt::format("records/piece_{:03}.json", r);
        // The ordered type writes the keys in the order in which they are set below.
        nlohmann::ordered_json record;
        record["$schema"] = "../schemas/record.schema.json";
        record["type"] = "CaillouSettings";
        record["Name"] = pieceCode(r, n);
        record["labelText"] = pieceLabel(p);
        record["detailText"] = pieceDetail(p, r, n);
        // The marker pose is captured from the markers scene; until then the record carries the
        // all-zero rotation of a record never posed.
        record["localhitArrowPosition"] = {0, 0, 0};
        record["localhitArrowRotation"] = {0, 0, 0, 0};
        record["videoStartTime"] = place.second;
        record["videoEndTime"] = place.end;
        record["videoIndex"] = place.clip;
        record["isImportant"] = important(p, r, pieces);
        write(file, record.dump(2) + "\n");
        // The French record is the English one with three values replaced, so times, code and
        // importance stay identical. Any further translated field has to be overwritten here too.
        // The schema path climbs one folder more because the file lies in records/fr.
        record["labelText"] = pieceLabel(p, ContentLanguage::French);
        record["detailText"] = pieceDetail(p, r, n, ContentLanguage::French);
        record["$schema"] = "../../schemas/record.schema.json";
        write(fmt::format("records/fr/piece_{:03}.json", r), record.dump(2) + "\n");

        // Turns the marker's y axis along the normal of the platform at the point where the piece
        // was struck.
        Quat q = upTo(p.platformNormal);
        markers.push_back(
            {{"name", fmt::format("Marker {:03} ({})", r, pieceLabel(p))},
             {"position",
              {rounded(p.platform[0], 1e-4), rounded(p.platform[1], 1e-4),
               rounded(p.platform[2], 1e-4)}},
             {"rotation", {q.x, q.y, q.z, q.w}},
             {"components",
              {{{"type", "SetArrowPositionRecordAsset"}, {"caillouSetting", file}}}}});
    }
    // Plain json, unlike the records, so the keys come out in sorted order. All markers hang under
    // one root object.
    nlohmann::json scene = {{"name", "Markers"},
                            {"objects", {{{"name", "Hit Marker Root"}, {"children", markers}}}}};
    write("scenes/markers.json", scene.dump(1) + "\n");

    std::string text =
        "REFIT VIDEO DATA: piece code, time in the clip (hh:mm:ss), label\n"
        "CLIP 0 (clips/clip0.mp4, 180 s): the opening, decortication and shaping of the crest\n";
    // Indexed by clip. The first entry is empty and not used, since the text above already opens
    // clip 0 and the loop starts with that clip.
    const char* headings[] = {
        "",
        "\nCLIP 1 (clips/clip1.mp4, 180 s): the crested blade and the blade series\ncode  time     "
        " "
        "label\n",
        "\nCLIP 2 (clips/clip2.mp4, 180 s): the core tablet, the bladelets and the core\ncode  "
        "time      label\n"};
    int clip = 0;
    for (int r = 0; r < n; ++r) {
        ClipPlace place = clipPlace(r);
        // A heading is added each time the clip number changes. This relies on clipPlace() never
        // going back to an earlier clip as the record grows.
        if (place.clip != clip) {
            clip = place.clip;
            text += headings[clip];
        }
        // The hour is fixed at 00, and the second is split in two: 155 becomes 00:02:35. The
        // labels are the English ones.
        text += fmt::format("{}  00:{:02}:{:02}  {}\n", pieceCode(r, n), place.second / 60,
                            place.second % 60, pieceLabel(pieces[static_cast<std::size_t>(r)]));
    }
    write("video/videodata.txt", text);
    return written;
}

} // namespace refit
