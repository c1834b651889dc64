#pragma once
// Scene text read by the fast parser and walked as it lies, without building a tree of its
// values first: what the scene loader uses. Loaders that keep a tree (records, materials) stay
// with parseJsonText.

#include "platform/scene/Reflection.h"
#include "platform/scene/Value.h"

#include <simdjson.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace refit::detail {

// A parsed document. Text the fast parser refuses goes to parseJsonText, so that an error names
// its line and column exactly as any other file's; text only that parser reads (a byte-order
// mark, an integer beyond 64 bits) is written out by it and read again.
class JsonDom {
public:
    // Throws JsonTextError.
    explicit JsonDom(std::string_view text);
    ~JsonDom();
    JsonDom(const JsonDom&) = delete;
    JsonDom& operator=(const JsonDom&) = delete;

    simdjson::dom::element root() const { return root_; }

private:
    // Parsers are reused, one per document open at a time, so their buffers are not allocated
    // and faulted in again for every load.
    std::unique_ptr<simdjson::dom::parser> parser_;
    std::string rewritten_;
    simdjson::dom::element root_;
};

// The JSON library's view of a number: an integer when written without fraction or exponent.
inline bool isJsonInteger(simdjson::dom::element e) {
    auto t = e.type();
    return t == simdjson::dom::element_type::INT64 || t == simdjson::dom::element_type::UINT64;
}

// The value of a key given several times is the last one, as in the loaders' tree.
simdjson::dom::element lastField(simdjson::dom::object o, std::string_view key, bool& found);

// Of an object's keys that fail `refused`, the first in byte order (the order the tree's keys
// come in, so an error names the same key whichever way the file was read); false when none.
template <class Refused>
bool firstRefusedKey(simdjson::dom::object o, Refused refused, std::string_view& key) {
    bool any = false;
    for (simdjson::dom::key_value_pair field : o)
        if ((!any || field.key < key) && refused(field.key)) {
            key = field.key;
            any = true;
        }
    return any;
}

// As valueFromJson: numbers with a fraction or an exponent are floats, others integers (beyond
// the integer range a float), objects maps in key order. Throws ConversionError.
Value valueFromDom(simdjson::dom::element e);

// As applyFields, for a component's entry walked in place. Errors are JsonFailures whose
// location is relative to the entry ("/label"): the caller, which knows where the entry lies,
// puts that in front.
void applyFieldsFromDom(Reflected& target, const TypeInfo& type, simdjson::dom::object data,
                        const ResolveContext& context,
                        std::initializer_list<std::string_view> skip);

} // namespace refit::detail
