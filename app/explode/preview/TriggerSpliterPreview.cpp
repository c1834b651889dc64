/*
 * Passes the last piece taken out of the exploded view to the preview, after checking that there
 * is one.
 */
#include "explode/preview/TriggerSpliterPreview.h"

#include "platform/core/Log.h"

namespace refit {

void TriggerSpliterPreview::bind(TypeBuilder<TriggerSpliterPreview>& t) {
    t.field("spliter", &TriggerSpliterPreview::spliter)
        .field("preview", &TriggerSpliterPreview::preview)
        .op("PreviewSplittedElement", &TriggerSpliterPreview::PreviewSplittedElement);
}

void TriggerSpliterPreview::PreviewSplittedElement() {
    Spliter& view = *spliter;
    // A negative index means that no piece is out; index 0 is already a valid piece.
    if (view.LastSplittedIndex() < 0) {
        logWarning("No piece is out to preview");
        return;
    }
    preview->InstantiatePreview(Ref<SceneObject>(view.GetLastSplittedChild()));
}

} // namespace refit
