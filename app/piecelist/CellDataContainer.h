#pragma once
// One row of the piece list: the row number as text, the piece's label and its importance flag.

#include <string>

namespace refit {

struct CellDataContainer {
    std::string Message;
    std::string SilexName;
    bool isImportant = false;
};

} // namespace refit
