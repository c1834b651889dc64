#include "platform/model/Model.h"

#include "platform/core/Errors.h"

namespace refit {

const ModelNode* Model::findNode(std::string_view name) const {
    for (auto& n : nodes)
        if (n.name == name)
            return &n;
    return nullptr;
}

const ModelNode& Model::node(int index) const {
    return at(nodes, index, "model nodes");
}

} // namespace refit
