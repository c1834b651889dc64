#include "platform/input/RegisterInput.h"

#include "platform/input/Input.h"
#include "platform/scene/Reflection.h"

namespace refit {

void registerInput(TypeRegistry& registry) {
    // Touch phases belong to no reflected type, so they are named here.
    registry.enumeration<TouchPhase>({{"Began", TouchPhase::Began},
                                      {"Moved", TouchPhase::Moved},
                                      {"Stationary", TouchPhase::Stationary},
                                      {"Ended", TouchPhase::Ended},
                                      {"Canceled", TouchPhase::Canceled}});
}

} // namespace refit
