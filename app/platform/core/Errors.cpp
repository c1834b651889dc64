/*
 * Names, raises and logs the engine's errors. The throw helpers build an EngineError with its
 * kind, and guarded runs a callback and hands whatever escapes it to reportError, which writes one
 * line to the log. The caller then learns of the failure by the returned false alone.
 */
#include "platform/core/Errors.h"

#include "platform/core/Log.h"

#include <fmt/format.h>

namespace refit {

const char* errorKindName(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::NullReference:
        return "NullReferenceError";
    case ErrorKind::IndexOutOfRange:
        return "IndexOutOfRangeError";
    case ErrorKind::MissingComponent:
        return "MissingComponentError";
    case ErrorKind::InvalidArgument:
        return "InvalidArgumentError";
    case ErrorKind::InvalidOperation:
        return "InvalidOperationError";
    }
    // Reached only by a value that is none of the enumerators, for instance one made by a cast.
    return "EngineError";
}

void throwNullReference(std::string_view what) {
    throw EngineError(ErrorKind::NullReference, fmt::format("{} is empty or destroyed", what));
}

void throwIndexOutOfRange(std::string_view what, long index, std::size_t size) {
    throw EngineError(ErrorKind::IndexOutOfRange,
                      fmt::format("index {} is outside {} of size {}", index, what, size));
}

// Rethrowing is how the stored exception gets its type back. EngineError derives from
// std::exception, so its handler must come first or the kind would be lost. The pointer must not
// be null.
void reportError(std::string_view operation, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const EngineError& e) {
        logError("{} in {}: {}", errorKindName(e.kind()), operation, e.what());
    } catch (const std::exception& e) {
        logError("Exception in {}: {}", operation, e.what());
    } catch (...) {
        logError("Exception in {}: unknown error", operation);
    }
}

bool guarded(std::string_view operation, const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (...) {
        reportError(operation, std::current_exception());
        return false;
    }
}

} // namespace refit
