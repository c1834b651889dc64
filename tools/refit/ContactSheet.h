#pragma once
// The contact sheet of a recorded visit: one small picture for each part of the visit, in a grid,
// each with its time and what the visitor was doing, so a reviewer sees the whole journey on one
// page without playing the video.

#include "platform/render/Texture.h"

#include <string>
#include <vector>

namespace refit::host {

struct SheetCell {
    Texture picture; // the frame that ends the part, at any size
    double time = 0; // seconds into the visit
    std::string label;
};

struct SheetLayout {
    int columns = 4;
    int cellWidth = 320; // the picture's width; its height keeps the frames' aspect
    int margin = 8;
    int captionHeight = 56; // the time and the label (two lines) under each picture
};

// "1:05.3": minutes, seconds and tenths.
std::string sheetTime(double seconds);

// Draws the cells row by row with their times and labels (a label too long for the cell takes a
// second line, broken between words, and what that cannot hold ends in "..."). Throws std::invalid_argument for no cells or a cell without pixels, std::runtime_error
// naming the font file when the font cannot be read.
Texture makeContactSheet(const std::vector<SheetCell>& cells, const SheetLayout& layout = {});

// A picture scaled to width (its aspect kept), by box filtering: the sheet's cells.
Texture scaledPicture(const Texture& picture, int width);

} // namespace refit::host
