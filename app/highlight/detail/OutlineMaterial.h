#pragma once
// Writing the material outline's width, shared by OutlineController and OutlineManager.

namespace refit {
class Renderer;
}

namespace refit::detail {

// Sets "_Outline" on the renderer's own copy of its second material. Throws IndexOutOfRange
// when the renderer has fewer than two slots, NullReference when that slot is empty.
void setOutlineWidth(Renderer& renderer, float width);

} // namespace refit::detail
