#include "platform/render/CommandList.h"

#include "platform/render/Renderer.h"

namespace refit {

void CommandList::drawRenderer(Renderer &renderer,
                               std::shared_ptr<Material> material, int subMesh,
                               int pass) {
  commands_.push_back(DrawRenderer{Ref<Renderer>(renderer), std::move(material),
                                   subMesh, pass});
}

} // namespace refit
