#pragma once
// Engine errors: what checked access raises. The engine catches them where it calls the exhibit's
// code (hooks, listeners, routine steps, tween callbacks, UI events), logs them and goes on.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace refit {

enum class ErrorKind {
    NullReference,   // an empty reference, or one whose target was destroyed
    IndexOutOfRange, // an array read outside its bounds
    MissingComponent,
    InvalidArgument,
    InvalidOperation,
};

const char* errorKindName(ErrorKind kind);

class EngineError : public std::runtime_error {
public:
    EngineError(ErrorKind kind, const std::string& message)
        : std::runtime_error(message), kind_(kind) {}
    ErrorKind kind() const { return kind_; }

private:
    ErrorKind kind_;
};

[[noreturn]] void throwNullReference(std::string_view what);
[[noreturn]] void throwIndexOutOfRange(std::string_view what, long index, std::size_t size);

// Checked element access for the arrays of the exhibit's components.
template <class Container>
auto& at(Container& c, long index, std::string_view what = "array") {
    if (index < 0 || static_cast<std::size_t>(index) >= c.size())
        throwIndexOutOfRange(what, index, c.size());
    return c[static_cast<std::size_t>(index)];
}

// The error boundary: runs fn; an exception is logged at error level with its kind and the
// operation ("NullReferenceError in GameManager.onFirstFrame: ..."), and false is returned.
bool guarded(std::string_view operation, const std::function<void()>& fn);
// The same, for an exception already caught (used where a std::function would not fit).
void reportError(std::string_view operation, std::exception_ptr error);

} // namespace refit
