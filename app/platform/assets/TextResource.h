#pragma once
// A text file shipped with the project, read as one string.

#include "platform/assets/Asset.h"

#include <string>

namespace refit {

class TextResource : public Asset {
public:
    std::string text;
};

} // namespace refit
