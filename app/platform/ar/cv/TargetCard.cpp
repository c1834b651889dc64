/*
 * Draws the printed cards as 8-bit BGR images from a seed. Both draw functions lay down paper with
 * faint blotches, scatter marks over it, then add panels, text and an edge frame on top, so the
 * order of calls decides what covers what. One Dice is handed through all the random steps, so an
 * added or removed draw changes every mark after it. The picture and the text take nothing from
 * it: another title leaves the marks where they were.
 */
#include "platform/ar/cv/TargetCard.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace refit::ar {

namespace {
// std::mt19937 is the same everywhere; the standard distributions are not, so draw by hand.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : engine_(seed) {}
    // The engine gives 0 to 2^32 - 1, so the quotient stays below 1 and b itself is not reached,
    // apart from rounding.
    double uniform(double a, double b) { return a + (b - a) * (engine_() / 4294967296.0); }
    // Both ends are included: integer(0, 3) gives 0, 1, 2 or 3. b must not be below a, since b = a
    // - 1 would make the divisor zero.
    int integer(int a, int b) { return a + static_cast<int>(engine_() % (b - a + 1)); }

private:
    std::mt19937 engine_;
};

cv::Scalar mutedColour(Dice& dice) {
    // Earth and ink tones: high contrast against the paper, a spread of grey levels.
    double level = dice.uniform(20, 200);
    // A braced list is evaluated left to right, so the three factors take their draws in a fixed
    // order.
    return {level * dice.uniform(0.6, 1.0), level * dice.uniform(0.6, 1.0),
            level * dice.uniform(0.7, 1.1)};
}

// Small irregular polygons, strokes and dots scattered over a region.
void scatterMarks(cv::Mat& card, Dice& dice, cv::Rect region, int count, int minSize, int maxSize,
                  bool polygonsOnly = false) {
    for (int i = 0; i < count; ++i) {
        cv::Point centre(dice.integer(region.x, region.x + region.width - 1),
                         dice.integer(region.y, region.y + region.height - 1));
        int size = dice.integer(minSize, maxSize);
        cv::Scalar colour = mutedColour(dice);
        // Polygons own two of the four values, so they make up about half the marks. With
        // polygonsOnly no number is drawn for the choice.
        switch (polygonsOnly ? 0 : dice.integer(0, 3)) {
        case 0:
        case 1: {
            int corners = dice.integer(3, 6);
            std::vector<cv::Point> poly;
            double start = dice.uniform(0, 2 * CV_PI);
            for (int k = 0; k < corners; ++k) {
                // Six corners stand 1.05 rad apart and two jitters bring neighbours at most 0.8
                // closer, so the corners keep their order around the centre.
                double a = start + 2 * CV_PI * k / corners + dice.uniform(-0.4, 0.4);
                double r = size * dice.uniform(0.4, 1.0);
                poly.emplace_back(centre.x + static_cast<int>(r * std::cos(a)),
                                  centre.y + static_cast<int>(r * std::sin(a)));
            }
            cv::fillConvexPoly(card, poly, colour, cv::LINE_AA);
            break;
        }
        case 2: {
            double a = dice.uniform(0, CV_PI);
            cv::Point d(static_cast<int>(size * std::cos(a)), static_cast<int>(size * std::sin(a)));
            cv::line(card, centre - d, centre + d, colour, dice.integer(2, 5), cv::LINE_AA);
            break;
        }
        default:
            cv::circle(card, centre, std::max(2, size / 3), colour, -1, cv::LINE_AA);
            break;
        }
    }
}

// An irregular frame of ticks along the edge: each tick of its own length and weight.
void tickFrame(cv::Mat& card, Dice& dice, int inset) {
    cv::Rect frame(inset, inset, card.cols - 2 * inset, card.rows - 2 * inset);
    cv::rectangle(card, frame, {30, 30, 30}, 4, cv::LINE_AA);
    auto ticks = [&](cv::Point from, cv::Point along, cv::Point inward, int length) {
        // The uneven step of 9 to 26 pixels keeps the ticks from forming a regular, self-matching
        // pattern; 8 pixels stay free at both ends of the side.
        for (int s = 8; s < length - 8; s += dice.integer(9, 26)) {
            int l = dice.integer(6, 24);
            cv::Point p = from + along * s;
            cv::line(card, p, p + inward * l, {30, 30, 30}, dice.integer(2, 4), cv::LINE_AA);
        }
    };
    ticks(frame.tl(), {1, 0}, {0, 1}, frame.width);
    ticks({frame.x, frame.y + frame.height}, {1, 0}, {0, -1}, frame.width);
    ticks(frame.tl(), {0, 1}, {1, 0}, frame.height);
    ticks({frame.x + frame.width, frame.y}, {0, 1}, {-1, 0}, frame.height);
}

void paper(cv::Mat& card, Dice& dice) {
    card.setTo(cv::Scalar(214, 232, 242));
    // Faint blotches under the marks give texture at coarse scales too.
    for (int i = 0; i < 60; ++i) {
        cv::Point c(dice.integer(0, card.cols), dice.integer(0, card.rows));
        int r = dice.integer(20, 90);
        double l = dice.uniform(150, 235);
        cv::circle(card, c, r, {l * 0.9, l, l * 1.05}, -1, cv::LINE_AA);
    }
}

void putPicture(cv::Mat& card, const cv::Mat& picture, cv::Rect area) {
    if (picture.empty())
        return;
    // The smaller ratio makes the whole picture fit with its proportions kept. A 1208x1000 picture
    // in a 604x700 area gets min(0.5, 0.7) = 0.5, becomes 604x500 and is centred with 100 pixels
    // above and below.
    double scale = std::min(static_cast<double>(area.width) / picture.cols,
                            static_cast<double>(area.height) / picture.rows);
    cv::Mat resized;
    cv::resize(picture, resized, {}, scale, scale, cv::INTER_AREA);
    cv::Rect at(area.x + (area.width - resized.cols) / 2, area.y + (area.height - resized.rows) / 2,
                resized.cols, resized.rows);
    // This header shares the card's pixels, so writing to it draws on the card. The area has to
    // lie inside the card.
    cv::Mat roi = card(at);
    if (resized.channels() == 4) {
        for (int y = 0; y < resized.rows; ++y)
            for (int x = 0; x < resized.cols; ++x) {
                cv::Vec4b p = resized.at<cv::Vec4b>(y, x);
                // Alpha 255 replaces the card's pixel and 0 leaves it; 128 over a card value of
                // 100 turns a picture value of 200 into about 150.
                double a = p[3] / 255.0;
                cv::Vec3b& q = roi.at<cv::Vec3b>(y, x);
                for (int c = 0; c < 3; ++c)
                    q[c] = cv::saturate_cast<uchar>(a * p[c] + (1 - a) * q[c]);
            }
    } else {
        resized.copyTo(roi);
    }
}

void centredText(cv::Mat& card, const std::string& text, int y, int maxWidth, double scale,
                 int thickness, cv::Scalar colour, int x0) {
    int baseline = 0;
    cv::Size size = cv::getTextSize(text, cv::FONT_HERSHEY_DUPLEX, scale, thickness, &baseline);
    if (size.width > maxWidth) {
        // Text 792 wide in a column of 396 goes from scale 2.2 to 1.1. It is measured again
        // because the stroke thickness does not shrink with the scale, and the centring needs the
        // real width.
        scale *= static_cast<double>(maxWidth) / size.width;
        size = cv::getTextSize(text, cv::FONT_HERSHEY_DUPLEX, scale, thickness, &baseline);
    }
    cv::putText(card, text, {x0 + (maxWidth - size.width) / 2, y}, cv::FONT_HERSHEY_DUPLEX, scale,
                colour, thickness, cv::LINE_AA);
}
} // namespace

cv::Mat drawTargetCard(const CardDesign& design) {
    cv::Mat card(design.height, design.width, CV_8UC3);
    Dice dice(design.seed);
    paper(card, dice);
    int w = design.width, h = design.height;
    scatterMarks(card, dice, {0, 0, w, h}, w * h / 1800, 6, 22);
    // The picture panel on the left, the title block on the right.
    cv::Rect panel(w * 6 / 100, h * 8 / 100, w * 52 / 100, h * 80 / 100);
    // The filled panel wipes out the marks scattered beneath it, so it must come before its own
    // shards and the picture.
    cv::rectangle(card, panel, {236, 243, 246}, -1);
    // Irregular shards around the picture (dots on a plain ground would all look alike).
    scatterMarks(card, dice, panel, panel.area() / 1500, 5, 14, true);
    putPicture(card, design.picture,
               {panel.x + 10, panel.y + 10, panel.width - 20, panel.height - 20});
    cv::rectangle(card, panel, {40, 40, 40}, 5, cv::LINE_AA);
    int x0 = w * 62 / 100, textWidth = w * 33 / 100;
    cv::rectangle(card, {x0 - 10, h * 12 / 100, textWidth + 20, h * 34 / 100}, {245, 248, 250}, -1);
    std::string title = design.title;
    std::vector<std::string> lines;
    // One word per line. Searching from start + 1 means each piece holds at least one character
    // and the loop moves on even when a piece begins with a space: "A  B" gives "A" and " B".
    for (std::size_t start = 0; start < title.size();) {
        std::size_t space = title.find(' ', start + 1);
        std::size_t end = space == std::string::npos ? title.size() : space;
        lines.push_back(title.substr(start, end - start));
        start = end == title.size() ? end : end + 1;
    }
    // This is a baseline, not a top edge. At height 900 the light plate spans 108 to 414 and the
    // lines sit at 188, 266 and 344, so it has room for three words.
    int y = h * 12 / 100 + 80;
    for (const std::string& line : lines) {
        centredText(card, line, y, textWidth, 2.2, 4, {25, 35, 60}, x0);
        y += 78;
    }
    centredText(card, design.subtitle, h * 52 / 100, textWidth, 0.9, 2, {40, 40, 40}, x0);
    // A block of glyph-like marks under the title: dense, irregular corners.
    scatterMarks(card, dice, {x0, h * 58 / 100, textWidth, h * 28 / 100}, 140, 5, 16);
    tickFrame(card, dice, 14);
    return card;
}

cv::Mat drawFloorCard(std::uint32_t seed, int width, int height) {
    cv::Mat card(height, width, CV_8UC3);
    Dice dice(seed);
    paper(card, dice);
    // One mark per 900 square pixels, 1200 on the default card: twice the density of the marks
    // under a target card. The word goes on last, across the middle third, so that no mark cuts
    // into it.
    scatterMarks(card, dice, {0, 0, width, height}, width * height / 900, 6, 30);
    tickFrame(card, dice, 14);
    centredText(card, "FLOOR", height / 2 + 30, width / 3, 3.0, 8, {20, 20, 20}, width / 3);
    return card;
}

} // namespace refit::ar
