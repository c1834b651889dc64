#pragma once
// Shared libraries opened when first needed rather than when the program starts. Some of ours
// (FFmpeg's, the speech synthesiser) bring in more than a hundred libraries of their own, and
// loading them would cost every start, although most runs never play a clip or make one.
//
//     SharedLibrary& codec = ...; // SharedLibrary({"libavutil.so.57", "libavcodec.so.59"})
//     if (const std::string& problem = codec.open(); !problem.empty()) report(problem);
//     auto* fn = reinterpret_cast<int (*)()>(codec.entry(1, "avcodec_version"));

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace refit {

// Raised by SharedLibrary::entry when its library or the entry point is not there.
class LibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SharedLibrary {
public:
    // The libraries by their file names, opened in this order (the ones others need first).
    explicit SharedLibrary(std::vector<std::string> names);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Opens every library, the first time only; safe from any thread. Empty when all are open,
    // else what failed: "cannot load libavcodec.so.59: <the loader's reason>". A library that
    // failed is not tried again. The libraries stay loaded until the process ends.
    const std::string& open();
    // True once every library has opened; never opens them (a release of what they made can
    // ask this: before they opened, nothing of theirs exists).
    bool isOpen() const { return opened_.load(std::memory_order_acquire); }

    // The address of an entry point of the library at `index` of the names given, opening the
    // libraries first. Throws LibraryError with open()'s message when they do not open, or
    // naming the entry point and the library when it has no such entry point.
    void* entry(std::size_t index, const char* name);

private:
    std::vector<std::string> names_;
    std::vector<void*> handles_;
    std::string error_;
    std::once_flag once_;
    std::atomic<bool> opened_{false};
};

} // namespace refit

// Defines a function with the name, result and parameters of one in a library opened on first
// use, which looks the library's own up on its first call and passes every call on: `library`
// is a SharedLibrary& expression, `index` the library's place in its names. Inside extern "C",
// after the library's header, so that parameters that differ from its declaration do not
// compile.
#define REFIT_LIBRARY_ENTRY(library, index, result, name, parameters, arguments)                   \
    result name parameters {                                                                       \
        static const auto real = reinterpret_cast<decltype(&name)>((library).entry(index, #name)); \
        return real arguments;                                                                     \
    }
