/*
 * Opens a list of shared libraries once, on demand, and looks up entry points in them. entry goes
 * through open, so callers need not open first; open reports failure as text, entry as a
 * LibraryError.
 */
#include "platform/core/SharedLibrary.h"

#include <fmt/format.h>

#include <dlfcn.h>

#include <utility>

namespace refit {

SharedLibrary::SharedLibrary(std::vector<std::string> names) : names_(std::move(names)) {}

const std::string& SharedLibrary::open() {
    // Threads arriving during the first call wait here until it ends, so error_ and handles_ are
    // complete and no longer change when they are read below.
    std::call_once(once_, [this] {
        for (const std::string& name : names_) {
            // Local: their symbols stay out of the way of everything loaded after them.
            void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                const char* reason = dlerror();
                error_ =
                    fmt::format("cannot load {}: {}", name, reason ? reason : "unknown reason");
                handles_.clear();
                return;
            }
            handles_.push_back(handle);
        }
        // Set last, and with release order, so a thread that sees true in isOpen also sees the
        // filled handles_.
        opened_.store(true, std::memory_order_release);
    });
    return error_;
}

void* SharedLibrary::entry(std::size_t index, const char* name) {
    if (const std::string& problem = open(); !problem.empty())
        throw LibraryError(problem);
    if (index >= handles_.size())
        throw LibraryError(fmt::format("no library number {} of {}", index, handles_.size()));
    void* address = dlsym(handles_[index], name);
    if (!address)
        throw LibraryError(fmt::format("{} has no entry point {}", names_[index], name));
    return address;
}

} // namespace refit
