#pragma once
// What an authoring tool reports: how many record files it wrote and left alone, and the first
// error, if any (also in the engine's log). The host turns ok into its exit status.

#include <string>
#include <vector>

namespace refit::authoring {

struct ToolResult {
    bool ok = true;
    std::string error;
    std::vector<std::string> written;   // asset paths of the record files rewritten
    std::vector<std::string> unchanged; // record files whose contents were already up to date
};

} // namespace refit::authoring
