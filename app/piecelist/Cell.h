#pragma once
// A cell of the piece list. Its place along the carousel is a pose of its animator's state
// "scroll", sampled at the position and held there (speed 0). The selected cell shows its row
// number and its label tag and is drawn over the others; every cell shows the importance marker
// of its piece.

#include "piecelist/CellDataContainer.h"
#include "piecelist/CellManagerAction.h"
#include "platform/anim/Animator.h"
#include "platform/scroll/ScrollListOf.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Image.h"

namespace refit {

class Cell : public ScrollCellOf<CellDataContainer, CellManagerAction> {
    REFIT_TYPE(Cell, ScrollCell)

public:
    Ref<Animator> animator;
    Ref<Text> message;
    Ref<Image> image;
    Ref<Button> button;
    Ref<Animator> etiquetteAnimator;
    Ref<Text> etiquetteName;
    Ref<Image> isImportantImage;

    void UpdateContent(const CellDataContainer& itemData) override;
    void UpdatePosition(float position) override;
    // Hands the cell to the context's OnPressedCell; nothing without a context.
    void OnPressedCell();

    float currentPosition() const { return currentPosition_; }

    void onFirstFrame() override;
    void onEnabled() override;

private:
    static const std::string& scrollState();
    float currentPosition_ = 0;
};

} // namespace refit
