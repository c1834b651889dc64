#pragma once
// The content that goes with a generated specimen, made from what the generator knows of each
// piece: one record per piece with its label, detail text and importance (records/piece_NNN.json,
// in removal order), the video-data text file that places every piece in one of the three
// explanatory clips (video/videodata.txt), and an authoring scene with one marker per record on
// the piece's striking platform (scenes/markers.json), from which `refit capture-markers` writes
// the records' hit-marker poses. Piece codes, clips and start seconds reach the records through
// `refit video-data`.

#include "specimen/SpecimenGenerator.h"

#include <filesystem>
#include <string>
#include <vector>

namespace refit {

// The length of the real nodule the unit-long model stands for, in the texts.
constexpr double SpecimenLengthMm = 170;

// Where a piece's segment starts in its clip: clip 0 covers records 0-51 every 3 s, clip 1
// records 52-85 every 5 s, clip 2 records 86-102 every 10 s, each from second 2.
struct ClipPlace {
    int clip = 0;
    int second = 0;
    int end = 0; // where the next segment starts, or the clip's end
};
ClipPlace clipPlace(int record);
constexpr int ClipSeconds = 180;

// The three-character code of record r of n: "001".. for the removals, "NUC" for the core.
std::string pieceCode(int record, int pieces);

// The languages the records' texts are written in: English in records/, French in records/fr/
// (the variant the asset store reads for a French visitor). Both variants of a record carry the
// same code, marker pose, clip and importance.
enum class ContentLanguage { English, French };

// Writes the records in both languages, the video-data file and the markers scene under
// `assets` (each file atomically) and returns the files written, relative to it. Throws
// SpecimenError unless the summary has the 103 pieces the video-data file's blocks need.
std::vector<std::string> writeSpecimenContent(const SpecimenSummary& summary,
                                              const std::filesystem::path& assets);

// The record's texts, for the tests and the clips' narration.
std::string pieceLabel(const SpecimenPiece& piece,
                       ContentLanguage language = ContentLanguage::English);
std::string pieceDetail(const SpecimenPiece& piece, int record, int pieces,
                        ContentLanguage language = ContentLanguage::English);

} // namespace refit
