#pragma once
// Script steps of a visit: {"scene": "scenes/floor.json"} goes to another scene of the project the
// way a visitor's button does (through the scene manager's fade when one is in charge).

namespace refit::host {
void registerVisitSteps();
}
