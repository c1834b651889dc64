// `refit import-specimen SCAN`: a museum's own specimen, scanned as glTF, brought into the
// assets as a model, record skeletons and a scene, with a report of what is left to fill in.

#include "refit/Command.h"

#include "specimen/SpecimenImport.h"

#include <fmt/format.h>

#include <iostream>

namespace refit::host {

Command addImportSpecimenCommand(CLI::App& app, const GlobalOptions& global) {
    auto* cmd = app.add_subcommand("import-specimen",
                                   "Bring a scanned specimen (glTF or GLB, one node per piece) "
                                   "into the assets: model, record skeletons and a scene");
    auto o = std::make_shared<ImportOptions>();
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
                o->assets = global.assets.empty() ? "assets" : global.assets;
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

} // namespace refit::host
