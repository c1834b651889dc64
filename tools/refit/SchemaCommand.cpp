// `refit schema [--out DIR]`: writes the JSON Schemas of the project's files (see Schemas.h).

#include "refit/Command.h"

#include "platform/assets/AssetStore.h"
#include "schema/Schemas.h"

#include <fmt/format.h>

#include <filesystem>
#include <iostream>

namespace refit::host {

// The action turns every standard exception into a console line and exit status 1, so a caller
// sees a failure as a status.
Command addSchemaCommand(CLI::App& app, const GlobalOptions& global) {
    auto* cmd = app.add_subcommand(
        "schema", "Write JSON Schemas (draft 2020-12) of project, scene, record, material, "
                  "animator-controller and script files, made from the registered types");
    // Holds the default until parsing overwrites it; shared so that the string outlives this
    // function for both CLI11 and the action.
    auto out = std::make_shared<std::string>("assets/schemas");
    cmd->add_option("--out", *out, "The folder to write them to");
    return {cmd, [out, &global] {
                try {
                    // Makes missing parents too, and an existing folder is no error, so the
                    // command can be repeated.
                    std::filesystem::create_directories(*out);
                    for (const auto& file : schema::makeSchemas()) {
                        auto path = std::filesystem::path(*out) / file.name;
                        writeFileAtomically(path, file.schema.dump(2) + "\n");
                        if (!global.quiet)
                            std::cout << fmt::format("refit schema: wrote {}\n", path.string());
                    }
                    return 0;
                } catch (const std::exception& e) {
                    // The loop stops at the first failure; schemas written before it stay in the
                    // folder.
                    std::cerr << fmt::format("refit schema: {}: {}\n", *out, e.what());
                    return 1;
                }
            }};
}

} // namespace refit::host
