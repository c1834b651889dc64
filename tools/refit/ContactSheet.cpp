/*
 * Lays pictures out in a grid on one opaque sheet and paints a time and a label under each.
 * makeContactSheet fixes the sizes from the layout and the first cell's picture, fills the
 * background, then scales, copies and captions the cells in order. Pixels are four bytes each in
 * row order, and pictures and text go into the same buffer. The label helpers measure with the
 * painter that later draws, so the line breaks hold for the drawn text.
 */
#include "refit/ContactSheet.h"

#include "clips/detail/TextPainter.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace refit::host {

namespace {
constexpr const char* Font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr std::uint8_t Background[4] = {24, 26, 30, 255};
constexpr std::uint8_t TimeColour[4] = {250, 210, 120, 255};
constexpr std::uint8_t LabelColour[4] = {235, 235, 235, 255};
constexpr int TimePixels = 15;
constexpr int LabelPixels = 13;

// The label cut to fit width pixels, ending in "..." when cut; whole UTF-8 characters only.
std::string fitted(clips::TextPainter& painter, const std::string& label, int width) {
    // Widths are measured at LabelPixels, the size the labels are drawn at; the two must change
    // together.
    if (painter.width(label, LabelPixels) <= width)
        return label;
    std::string cut = label;
    // Shortens by one character a turn and measures with the dots added, so the dots count towards
    // the width.
    while (!cut.empty()) {
        // One whole character off the end: its continuation bytes, then its lead byte.
        while (!cut.empty()) {
            auto c = static_cast<unsigned char>(cut.back());
            cut.pop_back();
            // UTF-8 continuation bytes have the top bits 10. For "é" (C3 A9), A9 is dropped and
            // the loop goes on; C3 is dropped and ends it, so no half character remains.
            if ((c & 0xC0) != 0x80)
                break;
        }
        if (painter.width(cut + "...", LabelPixels) <= width)
            return cut + "...";
    }
    // Not even one character fits beside the dots; they are returned even when they alone are
    // wider than width.
    return "...";
}
// The label in at most two lines of width pixels, broken between words; what the second line
// cannot hold ends in "...".
std::vector<std::string> wrapped(clips::TextPainter& painter, const std::string& label, int width) {
    if (painter.width(label, LabelPixels) <= width)
        return {label};
    std::string first;
    std::size_t at = 0;
    // Tries each space as the break and keeps the last prefix that fits. In "turn the lid", if
    // "turn the" fits but the whole does not, first is "turn the" and at is 9, the start of "lid".
    for (std::size_t space = label.find(' '); space != std::string::npos;
         space = label.find(' ', space + 1)) {
        if (painter.width(label.substr(0, space), LabelPixels) > width)
            break;
        first = label.substr(0, space);
        at = space + 1;
    }
    // Without a space to break at, or with a first word that is too wide, the label becomes one
    // cut line.
    if (first.empty())
        return {fitted(painter, label, width)};
    return {first, fitted(painter, label.substr(at), width)};
}
} // namespace

// Rounds to whole tenths before splitting, so a carry reaches the minutes: 59.96 becomes 600
// tenths and prints "1:00.0". Negative times print as "0:00.0", and an hour prints as 60 minutes.
std::string sheetTime(double seconds) {
    auto tenths = static_cast<long long>(std::llround(std::max(0.0, seconds) * 10));
    return fmt::format("{}:{:02}.{}", tenths / 600, (tenths / 10) % 60, tenths % 10);
}

Texture scaledPicture(const Texture& picture, int width) {
    if (picture.width() <= 0 || picture.height() <= 0 || width <= 0)
        throw std::invalid_argument("scaledPicture: an empty picture or width");
    // At least one row, however flat the picture: 1920x1080 at width 320 gives 180 rows.
    int height = std::max(1, static_cast<int>(std::lround(static_cast<double>(width) *
                                                          picture.height() / picture.width())));
    Texture out(width, height);
    const auto& src = picture.pixels();
    auto& dst = out.editPixels();
    double sx = static_cast<double>(picture.width()) / width;
    double sy = static_cast<double>(picture.height()) / height;
    for (int y = 0; y < height; ++y) {
        // A block spans at least one source row and column, so n below is never zero; when
        // enlarging, source pixels are simply repeated. Shrinking 1000 columns to 320 gives a step
        // of 3.125, so the first blocks cover columns 0 to 2 and 3 to 5.
        int y0 = static_cast<int>(y * sy), y1 = std::max(y0 + 1, static_cast<int>((y + 1) * sy));
        for (int x = 0; x < width; ++x) {
            int x0 = static_cast<int>(x * sx);
            int x1 = std::max(x0 + 1, static_cast<int>((x + 1) * sx));
            unsigned sum[4] = {};
            for (int yy = y0; yy < y1; ++yy)
                for (int xx = x0; xx < x1; ++xx)
                    for (int c = 0; c < 4; ++c)
                        sum[c] +=
                            src[(static_cast<std::size_t>(yy) * picture.width() + xx) * 4 + c];
            auto n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
            for (int c = 0; c < 4; ++c)
                dst[(static_cast<std::size_t>(y) * width + x) * 4 + c] =
                    static_cast<std::uint8_t>(sum[c] / n);
        }
    }
    return out;
}

Texture makeContactSheet(const std::vector<SheetCell>& cells, const SheetLayout& layout) {
    if (cells.empty())
        throw std::invalid_argument("a contact sheet needs at least one picture");
    // All cells are checked before anything is drawn, and the message gives the index counted from
    // zero.
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i].picture.width() <= 0 || cells[i].picture.height() <= 0)
            throw std::invalid_argument(fmt::format("contact sheet picture {} has no pixels", i));
    const Texture& first = cells.front().picture;
    // The first picture's aspect sets the picture height for the whole sheet, which keeps the rows
    // even.
    int pictureHeight =
        std::max(1, static_cast<int>(std::lround(static_cast<double>(layout.cellWidth) *
                                                 first.height() / first.width())));
    // No more columns than cells, so three cells in a four-column layout leave no empty column.
    // The lower bound of 1 keeps the divisions below valid.
    int columns = std::clamp(layout.columns, 1, static_cast<int>(cells.size()));
    // Rounds up: ten cells in four columns give (10 + 3) / 4 = 3 rows.
    int rows = static_cast<int>((cells.size() + columns - 1) / columns);
    int cellHeight = pictureHeight + layout.captionHeight;
    // One margin at the left and one after each column: with the default layout, 8 + 4 * 328 =
    // 1320 pixels.
    int width = layout.margin + columns * (layout.cellWidth + layout.margin);
    int height = layout.margin + rows * (cellHeight + layout.margin);
    Texture sheet(width, height);
    auto& px = sheet.editPixels();
    for (std::size_t i = 0; i < px.size(); i += 4)
        std::copy(Background, Background + 4, px.begin() + static_cast<std::ptrdiff_t>(i));
    clips::TextPainter painter(Font);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        int left = layout.margin + col * (layout.cellWidth + layout.margin);
        int top = layout.margin + row * (cellHeight + layout.margin);
        const Texture& cell = cells[i].picture;
        Texture small = cell.width() == layout.cellWidth && cell.height() == pictureHeight
                            ? cell
                            : scaledPicture(cell, layout.cellWidth);
        // A picture taller than the first one's aspect is cut at the bottom so it stays off its
        // caption; a shorter one leaves background showing.
        int h = std::min(small.height(), pictureHeight);
        for (int y = 0; y < h; ++y)
            std::copy_n(small.pixels().begin() + static_cast<std::ptrdiff_t>(y) * small.width() * 4,
                        layout.cellWidth * 4,
                        px.begin() + (static_cast<std::ptrdiff_t>(top + y) * width + left) * 4);
        // With the default layout the time sits 17 pixels below the picture and the label lines at
        // 35 and 51, inside the caption's 56. Larger text needs a larger captionHeight.
        int baseline = top + pictureHeight + TimePixels + 2;
        painter.draw(px.data(), width, height, sheetTime(cells[i].time), left + 2, baseline,
                     TimePixels, TimeColour);
        int line = baseline + LabelPixels + 5;
        // The 4 pixels taken off match the inset of 2 on the left and leave as much on the right.
        for (const std::string& text : wrapped(painter, cells[i].label, layout.cellWidth - 4)) {
            painter.draw(px.data(), width, height, text, left + 2, line, LabelPixels, LabelColour);
            line += LabelPixels + 3;
        }
    }
    return sheet;
}

} // namespace refit::host
