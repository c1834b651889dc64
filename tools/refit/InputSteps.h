#pragma once
// Runner steps for input: pointer presses, clicks and drags on UI elements by path, touches,
// keys and the screen size.

namespace refit::host {
void registerInputSteps();
} // namespace refit::host
