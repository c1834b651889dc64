#pragma once
// The interface's modes: the slide mode (slider controls react), the detail mode (information
// buttons in, slider controls off) and the hidden state (everything faded away).

namespace refit {

enum class UIMode { Slide = 0, Detail = 1, Hide = 2 };

} // namespace refit
