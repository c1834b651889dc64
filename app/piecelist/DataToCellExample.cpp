/*
 * Takes the selector's records in onCreate and turns them into list rows on the first frame. The
 * copied vector shares the records themselves, so a label changed in between still shows, but a
 * record added to the selector does not.
 */
#include "piecelist/DataToCellExample.h"

#include "platform/core/Errors.h"

namespace refit {

void DataToCellExample::bind(TypeBuilder<DataToCellExample>& t) {
    t.field("scrollView", &DataToCellExample::scrollView)
        .field("caillouSelector", &DataToCellExample::caillouSelector)
        .field("objectsDatas", &DataToCellExample::objectsDatas);
}

void DataToCellExample::onCreate() {
    objectsDatas = (*caillouSelector).caillouSettings;
}

void DataToCellExample::onFirstFrame() {
    std::vector<CellDataContainer> rows;
    rows.reserve(objectsDatas.size());
    for (std::size_t i = 0; i < objectsDatas.size(); ++i) {
        const auto& record = objectsDatas[i];
        // One empty entry stops the whole fill, because the throw comes before UpdateData.
        if (!record)
            throwNullReference("DataToCellExample.objectsDatas[" + std::to_string(i) + "]");
        rows.push_back({std::to_string(i), record->labelText, record->isImportant});
    }
    (*scrollView).UpdateData(std::move(rows));
}

} // namespace refit
