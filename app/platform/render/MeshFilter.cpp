/*
 * Registers the filter's mesh with reflection under the name "mesh".
 */
#include "platform/render/MeshFilter.h"

namespace refit {

void MeshFilter::bind(TypeBuilder<MeshFilter>& t) {
    t.field("mesh", &MeshFilter::mesh);
}

} // namespace refit
