// `refit import-specimen SCAN`: a museum's own specimen, scanned as glTF, brought into the
// assets as a model, record skeletons and a scene, with a report of what is left to fill in;
// `refit make-title-model MODEL`: the lighter copy of a specimen the title screen shows small.

#include "refit/Command.h"

#include "specimen/SpecimenImport.h"
#include "specimen/TitleModel.h"

#include <fmt/format.h>

#include <iostream>

namespace refit::host {

// Registers the options now and returns the action to run later. The action reads global by
// reference, so that object must outlive the command.
Command addImportSpecimenCommand(CLI::App& app, const GlobalOptions& global) {
    auto* cmd = app.add_subcommand("import-specimen",
                                   "Bring a scanned specimen (glTF or GLB, one node per piece) "
                                   "into the assets: model, record skeletons and a scene");
    // CLI11 writes the parsed values through references after this function has returned. The
    // action's copies of the shared pointers keep those targets alive until then.
    auto o = std::make_shared<ImportOptions>();
    // The scan and order paths are parsed as plain strings and moved into the options when the
    // action runs.
    auto scan = std::make_shared<std::string>();
    auto order = std::make_shared<std::string>();
    cmd->add_option("scan", *scan, "The .gltf or .glb file")->required();
    cmd->add_option("--name", o->name, "Name of the model, records folder and scene");
    cmd->add_option("--order", *order,
                    "Text file naming the pieces one a line, the first removed first "
                    "(default: by name)");
    cmd->add_option("--template", o->templateScene, "The scene to copy, inside the assets");
    cmd->add_option("--size", o->size, "Longest side of the imported specimen");
    return {cmd, [o, scan, order, &global] {
                o->scan = *scan;
                o->order = *order;
                // Read at run time, because the global options are not yet parsed when the command
                // is registered. Without an assets folder, "assets" under the working directory is
                // used.
                o->assets = global.assets.empty() ? "assets" : global.assets;
                // An exception becomes one line on stderr and exit code 1, so the report on stdout
                // appears only after a successful import.
                try {
                    ImportReport report = importSpecimen(*o);
                    std::cout << "refit import-specimen: " << report.text();
                    return 0;
                } catch (const std::exception& e) {
                    std::cerr << fmt::format("refit import-specimen: {}\n", e.what());
                    return 1;
                }
            }};
}

// Takes no notice of the global options: the default model path is relative to the working
// directory, whatever assets folder was given.
Command addMakeTitleModelCommand(CLI::App& app, const GlobalOptions&) {
    auto* cmd = app.add_subcommand("make-title-model",
                                   "Write the copy of a specimen model the title screen shows "
                                   "small: simplified for its size there, same textures");
    auto o = std::make_shared<TitleModelOptions>();
    // The argument is not required, so this initial value stands when no model is named.
    auto input = std::make_shared<std::string>("assets/models/specimen.gltf");
    auto output = std::make_shared<std::string>();
    cmd->add_option("model", *input, "The full model, .gltf or .glb");
    cmd->add_option("--out", *output, "The file to write (default: MODEL_title beside it)");
    cmd->add_option("--pixels", o->screenPixels,
                    "The model's longest side on the title screen, in pixels");
    return {cmd, [o, input, output] {
                o->input = *input;
                o->output = *output;
                // The extension is kept, so the copy has the input's format:
                // assets/models/specimen.gltf gives assets/models/specimen_title.gltf. This must
                // follow the assignment of input, from which the name is built.
                if (o->output.empty())
                    o->output = o->input.parent_path() / (o->input.stem().string() + "_title" +
                                                          o->input.extension().string());
                try {
                    TitleModelSummary s = makeTitleModel(*o);
                    // The counts show how far the model was simplified, the result first and the
                    // full model second.
                    std::cout << fmt::format(
                        "refit make-title-model: {} triangles of {}, {} vertices of {} "
                        "(tolerance {:.5f}), written to {}\n",
                        s.trianglesAfter, s.trianglesBefore, s.verticesAfter, s.verticesBefore,
                        s.tolerance, o->output.string());
                    return 0;
                } catch (const std::exception& e) {
                    std::cerr << fmt::format("refit make-title-model: {}\n", e.what());
                    return 1;
                }
            }};
}

} // namespace refit::host
