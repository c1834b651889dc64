/*
 * Draws a printable image target and writes it as a PNG, a PDF and a JSON description, then has
 * its image features computed and cached. makeTarget checks the options, finds the assets, draws
 * the chosen card and writes the files in turn; a failure ends in a message and exit code 1. For
 * the specimen card, the model is first flattened into a shaded picture that the card design takes
 * in. The PNG and the PDF come from the same pixels and the same width in metres, so both print at
 * the same size.
 */
#include "refit/MakeTarget.h"

#include "refit/Command.h"

#include "platform/ar/cv/PlanarTarget.h"
#include "platform/ar/cv/TargetCard.h"
#include "platform/assets/AssetStore.h"
#include "platform/model/GltfLoader.h"
#include "platform/render/ImageCodec.h"
#include "refit/Project.h"

#include <opencv2/imgproc.hpp>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace refit::host {

namespace {

// The specimen drawn flat-shaded from three quarters above, each piece in its own stone tone, on
// a transparent background.
cv::Mat specimenPortrait(const Model& model, int size) {
    // A triangle ready to paint: its corners in the view plane before scaling, its mean depth for
    // sorting, and its shaded colour.
    struct Tri {
        std::array<cv::Point2f, 3> p;
        float depth;
        cv::Scalar colour;
    };
    std::vector<Tri> tris;
    // The right-hand factor applies first: the model turns 35 degrees about the upright axis, then
    // tips 28 degrees about the horizontal one.
    Quat view = glm::angleAxis(glm::radians(-28.0f), Vec3(1, 0, 0)) *
                glm::angleAxis(glm::radians(35.0f), Vec3(0, 1, 0));
    Vec3 light = glm::normalize(Vec3(-0.4f, 0.8f, -0.6f));
    std::vector<Vec3> projected;
    // A std::function, because the lambda has to call itself for the children. Each call hands
    // down the node's world matrix and a piece number that picks the tone.
    std::function<void(int, const Mat4&, int)> walk = [&](int n, const Mat4& parent, int piece) {
        const ModelNode& node = model.node(n);
        // Scale applies first, then rotation, then translation, as glTF defines a node's
        // transform.
        Mat4 local = glm::translate(Mat4(1), node.translation) * glm::mat4_cast(node.rotation) *
                     glm::scale(Mat4(1), node.scale);
        Mat4 world = parent * local;
        if (node.mesh >= 0 && node.mesh < static_cast<int>(model.meshes.size())) {
            const Mesh& mesh = *model.meshes[static_cast<std::size_t>(node.mesh)].mesh;
            // Stone tones: a deterministic shade per piece.
            std::uint32_t h = static_cast<std::uint32_t>(piece) * 2654435761u;
            // A wide spread of tones: neighbouring pieces stand apart, and their meeting edges
            // give the card corners inside the picture too.
            double tone = 0.3 + 0.7 * ((h >> 8) % 1000) / 1000.0;
            cv::Scalar base(120 * tone + 15, 160 * tone + 15, 195 * tone + 20);
            // The bound skips an incomplete triple at the end of the index list.
            for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
                Vec3 v[3];
                for (int k = 0; k < 3; ++k)
                    v[k] = view * Vec3(world * Vec4(mesh.positions[mesh.indices[i + k]], 1));
                Vec3 normal = glm::cross(v[1] - v[0], v[2] - v[0]);
                float len = glm::length(normal);
                // A triangle without area has no normal, and dividing by its zero length would
                // give NaN.
                if (len <= 0)
                    continue;
                normal /= len;
                if (normal.z > 0) // faces away (the view looks along -z)
                    continue;
                // The light is turned by the same view as the normals, so it stays fixed to the
                // model if the view angles change.
                float lambert = std::max(0.0f, glm::dot(normal, view * light));
                // Surfaces turned from the light keep a quarter of their colour. The factor
                // reaches at most 1.10, and the largest base channel is under 215, so no channel
                // passes 255.
                double shade = 0.25 + 0.85 * lambert;
                Tri t;
                // The projection is parallel: x and y are used as they are, with y negated because
                // image rows count downwards.
                for (int k = 0; k < 3; ++k)
                    t.p[k] = cv::Point2f(v[k].x, -v[k].y);
                t.depth = (v[0].z + v[1].z + v[2].z) / 3;
                t.colour = base * shade;
                tris.push_back(t);
            }
        }
        // A child's number comes from its parent's number and its own node index, so reordering
        // the nodes in the model changes the tones. Child 3 of root 0 is piece 4.
        for (int c : node.children)
            walk(c, world, piece + 1 + c);
    };
    for (int r : model.roots)
        walk(r, Mat4(1), r);
    // Alpha starts at 0 and the triangles are painted with 255, which leaves the surroundings
    // transparent. A model without triangles returns this blank picture, since the bounds below
    // would have nothing to measure.
    cv::Mat out(size, size, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    if (tris.empty())
        return out;
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const Tri& t : tris)
        for (const cv::Point2f& p : t.p) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    // The longer side of the drawing fills 92% of the picture: 828 of 900 pixels, with 36 left at
    // each end. One scale for both axes keeps the proportions.
    float scale = 0.92f * size / std::max(maxX - minX, maxY - minY);
    cv::Point2f offset(size / 2.0f - scale * (minX + maxX) / 2,
                       size / 2.0f - scale * (minY + maxY) / 2);
    // Far triangles first; the view looks along -z, so the far ones have the smallest z.
    std::sort(tris.begin(), tris.end(),
              [](const Tri& a, const Tri& b) { return a.depth < b.depth; });
    for (const Tri& t : tris) {
        std::array<cv::Point, 3> p;
        // Corners are passed in sixteenths of a pixel, so 10.5 becomes 168. The factor 16 and the
        // shift of 4 given to fillConvexPoly belong together.
        for (int k = 0; k < 3; ++k)
            p[k] = cv::Point(cvRound((t.p[k].x * scale + offset.x) * 16),
                             cvRound((t.p[k].y * scale + offset.y) * 16));
        cv::Scalar c(t.colour[0], t.colour[1], t.colour[2], 255);
        cv::fillConvexPoly(out, p.data(), 3, c, cv::LINE_AA, 4);
    }
    return out;
}

// The CRC that PNG chunks carry, worked out bit by bit from the low end without a table.
std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
        c ^= b;
        // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied without a branch.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// PNG stores its integers high byte first: 9 becomes the bytes 00 00 00 09. The result holds zero
// bytes, so it must stay a std::string with its length.
std::string bigEndian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// The card's BGR pixels as packed RGB rows, as the image encoder takes them.
cv::Mat rgbOf(const cv::Mat& bgr) {
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

// A PNG with a pHYs chunk, so that printing it at 100% gives the stated width.
std::string pngWithResolution(const cv::Mat& image, double pixelsPerMetre) {
    cv::Mat rgb = rgbOf(image);
    std::string png = encodePng(rgb.cols, rgb.rows, 3, rgb.data);
    // The chunk holds whole pixels per metre, hence the rounding: 2000 pixels over 0.2 m is 10000.
    auto ppm = static_cast<std::uint32_t>(pixelsPerMetre + 0.5);
    // Both axes get the same density, and the closing byte 1 states that the unit is the metre.
    std::string body = "pHYs" + bigEndian(ppm) + bigEndian(ppm) + std::string(1, '\1');
    // The length counts the data alone (4 + 4 + 1 = 9), while the CRC covers the type "pHYs" as
    // well. The chunk has to stand before the image data, so it goes in straight after IHDR.
    std::string chunk = bigEndian(9) + body + bigEndian(crc32(body));
    // After the signature (8 bytes) and the IHDR chunk (25 bytes).
    return png.substr(0, 33) + chunk + png.substr(33);
}

// A one-page PDF showing the picture at exactly widthMetres.
std::string pdfOfImage(const cv::Mat& image, double widthMetres) {
    cv::Mat rgb = rgbOf(image);
    std::string jpeg = encodeJpeg(rgb.cols, rgb.rows, 3, rgb.data, 95);
    // Metres to inches to points, 72 to the inch: 0.2 m is about 566.93 points. The height follows
    // the image's aspect, so the page is exactly the picture's size.
    double w = widthMetres / 0.0254 * 72, h = w * image.rows / image.cols;
    // An object's number is its place in this list plus one, and references such as "4 0 R" are
    // written by hand. Inserting or reordering objects means renumbering them.
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objects.push_back(fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {:.3f} {:.3f}] "
                                  "/Resources << /XObject << /Card 4 0 R >> >> /Contents 5 0 R >>",
                                  w, h));
    // The JPEG goes in as it is, since DCTDecode is PDF's JPEG filter. Length must be the exact
    // byte count of the stream.
    objects.push_back(fmt::format("<< /Type /XObject /Subtype /Image /Width {} /Height {} "
                                  "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode "
                                  "/Length {} >>\nstream\n{}\nendstream",
                                  image.cols, image.rows, jpeg.size(), jpeg));
    // PDF draws an image in a unit square, so this matrix stretches it over the whole page.
    std::string content = fmt::format("q {:.3f} 0 0 {:.3f} 0 0 cm /Card Do Q", w, h);
    objects.push_back(
        fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content));
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended: the cross-reference table needs the byte where each
        // object starts.
        offsets.push_back(pdf.size());
        pdf += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
    }
    std::size_t xref = pdf.size();
    // Entry 0 is the head of the free list, hence the count of objects plus one. Entries must be
    // exactly 20 bytes long, so the space before each newline has to stay.
    pdf += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
    for (std::size_t o : offsets)
        pdf += fmt::format("{:010} 00000 n \n", o);
    pdf += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n",
                       objects.size() + 1, xref);
    return pdf;
}

void writeBytesAtomically(const std::filesystem::path& file, const std::string& bytes) {
    writeFileAtomically(file, bytes);
}

} // namespace

Command addMakeTargetCommand(CLI::App& app, const GlobalOptions& global) {
    auto* cmd = app.add_subcommand("make-target", "Draw the printed image target: a PNG and a PDF "
                                                  "at a physical width, its features cached");
    auto o = std::make_shared<MakeTargetOptions>();
    cmd->add_option("--name", o->name, "specimen-card or floor-card");
    cmd->add_option("--width", o->width, "Printed width in metres");
    cmd->add_option("--out", o->out, "Folder to write to (default: the assets' targets/)");
    cmd->add_option("--model", o->model, "The specimen model pictured on the card");
    cmd->add_option("--seed", o->seed, "The seed of the card's marks");
    // Copies the assets folder when the command runs, after parsing. makeTarget catches its own
    // exceptions and returns the exit code.
    return {cmd, [o, &global] {
                o->assets = global.assets;
                return makeTarget(*o);
            }};
}

int makeTarget(const MakeTargetOptions& options) {
    try {
        // Written as a negated range so that NaN, which fails every ordered comparison, is refused
        // too. Both limits are themselves outside the range.
        if (!(options.width > 0.02 && options.width < 10))
            throw std::runtime_error(fmt::format(
                "--width {}: expected a printed width in metres (0.02 to 10)", options.width));
        Target t = findTarget("", options.assets);
        AssetStore store(t.assetsRoot);
        cv::Mat card;
        // The floor card's seed is offset by 6, so one --seed gives the two cards different seeds.
        if (options.name == "floor-card") {
            card = ar::drawFloorCard(options.seed + 6);
        } else if (options.name == "specimen-card") {
            ar::CardDesign design;
            design.seed = options.seed;
            design.picture = specimenPortrait(*GltfLoader::load(store, options.model), 900);
            card = ar::drawTargetCard(design);
        } else {
            throw std::runtime_error(
                fmt::format("--name {}: expected specimen-card or floor-card", options.name));
        }
        std::filesystem::path folder =
            options.out.empty() ? store.root() / "targets" : std::filesystem::path(options.out);
        std::filesystem::create_directories(folder);
        std::filesystem::path png = folder / (options.name + ".png");
        // Pixels across divided by metres across gives the density: the pixel count stays the same
        // and --width changes the printed size alone.
        writeBytesAtomically(png, pngWithResolution(card, card.cols / options.width));
        writeBytesAtomically(folder / (options.name + ".pdf"), pdfOfImage(card, options.width));
        // The image is named without its folder, as the description is written beside it.
        nlohmann::json description = {{"image", options.name + ".png"},
                                      {"physicalWidth", options.width}};
        writeFileAtomically(folder / (options.name + ".json"), description.dump(2) + "\n");
        cv::Mat gray;
        cv::cvtColor(card, gray, cv::COLOR_BGR2GRAY);
        // The old cache goes first, so the features are taken from the card just drawn and not
        // from an earlier one of the same name.
        std::filesystem::remove(ar::featureCacheFile(png.string(), ar::FeatureKind::Orb));
        ar::FeatureSet features = ar::cachedFeatures(png.string(), gray, ar::FeatureKind::Orb);
        std::cout << fmt::format("refit make-target: {} ({}x{} pixels, {:.3f} m wide, {} "
                                 "features) written to {}\n",
                                 options.name, card.cols, card.rows, options.width,
                                 features.keypoints.size(), folder.string());
        return 0;
    } catch (const std::exception& e) {
        std::cerr << fmt::format("refit make-target: {}\n", e.what());
        return 1;
    }
}

} // namespace refit::host
