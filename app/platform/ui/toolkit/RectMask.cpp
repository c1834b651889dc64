/*
 * There are no fields to bind; the component's presence is its whole setting.
 */
#include "platform/ui/toolkit/RectMask.h"

namespace refit {

void RectMask::bind(TypeBuilder<RectMask>&) {}

} // namespace refit
