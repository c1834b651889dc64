#include "platform/input/RegisterInput.h"

#include "platform/input/Input.h"
#include "platform/scene/Reflection.h"

namespace refit {

void registerInput(TypeRegistry& registry) {
    registry.enumeration<TouchPhase>(
        {{"Began", 0}, {"Moved", 1}, {"Stationary", 2}, {"Ended", 3}, {"Canceled", 4}});
}

} // namespace refit
