#pragma once
// The exhibit's printed target, drawn deterministically: the specimen's picture and its title on
// a card, over a paper of irregular marks so that every part of the card has corners of its own
// and no pattern repeats (a repeated pattern would match itself and confuse detection).

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>

namespace refit::ar {

struct CardDesign {
    std::string title = "THE REFITTED NODULE";
    std::string subtitle = "103 pieces, put back together";
    std::uint32_t seed = 1;
    int width = 1200; // pixels; the card is 4:3
    int height = 900;
    // The specimen's picture (BGR or BGRA with its background transparent); empty: none.
    cv::Mat picture;
};

// The same design and seed always give the same pixels.
cv::Mat drawTargetCard(const CardDesign& design);

// A floor card: irregular marks over the whole card, for laying flat on the floor.
cv::Mat drawFloorCard(std::uint32_t seed = 7, int width = 1200, int height = 900);

} // namespace refit::ar
