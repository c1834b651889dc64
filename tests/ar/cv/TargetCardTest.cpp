// The printed target: drawn the same way every time, textured all over, and distinctive (its
// features match themselves and nothing else on the card).

#include "platform/ar/cv/Features.h"
#include "platform/ar/cv/PlanarTarget.h"
#include "platform/ar/cv/TargetCard.h"

#include "platform/assets/AssetStore.h"
#include "platform/render/ImageCodec.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace refit::ar;

// Two draws of one design must agree to the last bit, and a new seed must change at least one
// pixel. Features are then counted by region, so a bare patch fails the test however many features
// the rest of the card has.
TEST(TargetCard, IsDeterministicAndTexturedAllOver) {
    CardDesign design;
    cv::Mat a = drawTargetCard(design), b = drawTargetCard(design);
    EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0);
    design.seed = 2;
    EXPECT_GT(cv::norm(a, drawTargetCard(design), cv::NORM_L1), 0);

    cv::Mat gray;
    cv::cvtColor(a, gray, cv::COLOR_BGR2GRAY);
    FeatureSet f = extractTargetFeatures(gray, FeatureKind::Orb);
    // Every cell of a 4 x 3 grid over the card has features of its own.
    int cells[3][4] = {};
    // Position scales to a cell index: on a picture 1200 wide, x = 700 gives 700 * 4 / 1200 =
    // 2.33, so column 2. The min keeps a point on the far edge inside the array.
    for (const cv::KeyPoint& k : f.keypoints)
        ++cells[std::min(2, static_cast<int>(k.pt.y * 3 / gray.rows))]
               [std::min(3, static_cast<int>(k.pt.x * 4 / gray.cols))];
    for (auto& row : cells)
        for (int n : row)
            EXPECT_GE(n, 15);
}

TEST(TargetCard, TheShippedCardHasFewLookAlikeFeatures) {
    // A feature with a near twin elsewhere on the card (a repeated pattern) can be matched to
    // the wrong place. Repeated letters of the title give a few; no pattern may give many.
    std::ifstream in(std::string(REFIT_ASSETS_DIR) + "/targets/specimen-card.png",
                     std::ios::binary);
    cv::Mat color = decodePicture(std::string(std::istreambuf_iterator<char>(in), {})), gray;
    ASSERT_FALSE(color.empty());
    cv::cvtColor(color, gray, cv::COLOR_BGR2GRAY);
    FeatureSet f = extractTargetFeatures(gray, FeatureKind::Orb);
    cv::BFMatcher matcher(cv::NORM_HAMMING);
    std::vector<std::vector<cv::DMatch>> knn;
    // The card is matched against itself, so a feature's nearest match is normally itself at
    // distance 0; asking for 4 leaves room for real twins behind it.
    matcher.knnMatch(f.descriptors, f.descriptors, knn, 4);
    int ambiguous = 0;
    for (const auto& m : knn)
        for (const cv::DMatch& d : m) {
            float apart = static_cast<float>(
                cv::norm(f.keypoints[d.queryIdx].pt - f.keypoints[d.trainIdx].pt));
            // The distance in pixels rules out the feature itself and detections clustered round
            // the same spot; the descriptor test keeps only pairs differing in fewer than 30 bits.
            if (apart > 20 && d.distance < 30) {
                ++ambiguous;
                // One twin is enough: a feature counts once however many it has.
                break;
            }
        }
    // Integer division sets the limit: 1005 features allow at most 99 ambiguous ones. Fewer than
    // ten features make the limit 0, which fails too.
    EXPECT_LT(ambiguous, static_cast<int>(f.keypoints.size()) / 10);
}

TEST(PlanarTarget, BrokenTargetsAreRefusedWithTheFileAndTheReason) {
    auto root = std::filesystem::temp_directory_path() / "refit_ar_targets";
    // Leftovers of an earlier run would spoil the cases that need a file to be absent.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "targets");
    auto write = [&](const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything loads it. Binary mode keeps the picture bytes unaltered.
        std::ofstream(root / "targets" / name, std::ios::binary) << text;
    };
    write("nojson.json", "{");
    write("noimage.json", R"({"physicalWidth": 0.3})");
    write("width.json", R"({"image": "x.png", "physicalWidth": -1})");
    write("missing.json", R"({"image": "missing.png", "physicalWidth": 0.3})");
    write("corrupt.json", R"({"image": "corrupt.png", "physicalWidth": 0.3})");
    // A valid PNG signature followed by junk: the file looks like a picture until it is decoded.
    write("corrupt.png", "\x89PNG\r\n\x1a\n not really");
    write("plain.json", R"({"image": "plain.png", "physicalWidth": 0.3})");
    write("plainjpeg.json", R"({"image": "plain.jpg", "physicalWidth": 0.3})");
    write("small.json", R"({"image": "small.png", "physicalWidth": 0.3})");
    write("thin.json", R"({"image": "thin.png", "physicalWidth": 0.3})");
    // One flat grey has no corners to find, so only size and texture can be at fault in these
    // pictures.
    auto grey = [](int width, int height) {
        return std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 3), 90);
    };
    write("plain.png", refit::encodePng(300, 200, 3, grey(300, 200).data()));
    write("plain.jpg", refit::encodeJpeg(300, 200, 3, grey(300, 200).data(), 90));
    write("small.png", refit::encodePng(40, 40, 3, grey(40, 40).data()));
    // One pixel short in height but amply wide, so a check of the width or the area alone would
    // let it through.
    write("thin.png", refit::encodePng(600, 63, 3, grey(600, 63).data()));
    refit::AssetStore assets(root);
    struct Case {
        std::string name, message;
    } cases[] = {
        {"absent", "targets/absent.json"},
        {"nojson", "targets/nojson.json: not valid JSON"},
        {"noimage", "targets/noimage.json: /image: expected the picture's file name"},
        {"width", "targets/width.json: /physicalWidth: expected a positive width in metres"},
        {"missing", "targets/missing.png: the target picture is missing"},
        {"corrupt", "targets/corrupt.png: the target picture does not decode"},
        {"small", "targets/small.png: the target picture does not decode as an image of at least "
                  "64x64 pixels"},
        {"thin", "targets/thin.png: the target picture does not decode as an image of at least "
                 "64x64 pixels"},
        {"plain", "targets/plain.png: the target picture has too little texture to be tracked"},
        {"plainjpeg", "targets/plain.jpg: the target picture has too little texture to be "
                      "tracked"},
    };
    for (const Case& c : cases) {
        try {
            loadTarget(assets, c.name);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.name << " loaded";
        } catch (const TargetError& e) {
            // The expected text may sit anywhere in the message, so a case can give just its
            // telling part.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}
