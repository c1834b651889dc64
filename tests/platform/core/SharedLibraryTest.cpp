/*
 * Checks that a library is opened on demand, that its functions can be called and that a failure
 * names what was missing. The failure cases share one table and go through entry, which opens the
 * libraries itself.
 */
#include "platform/core/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace refit;

TEST(SharedLibrary, EntryPointsOfAnOpenedLibraryAreCalled) {
    SharedLibrary math({"libm.so.6"});
    EXPECT_FALSE(math.isOpen()) << "asking does not open";
    EXPECT_EQ(math.open(), "");
    EXPECT_TRUE(math.isOpen());
    // The entry point comes back without its type, so the cast has to match the C signature of pow
    // exactly.
    auto* power = reinterpret_cast<double (*)(double, double)>(math.entry(0, "pow"));
    EXPECT_EQ(power(2.0, 10.0), 1024.0);
}

TEST(SharedLibrary, WhatIsMissingIsNamed) {
    struct Case {
        std::vector<std::string> names;
        std::size_t index;
        const char* entry;
        std::string error; // the start of LibraryError's message
    };
    const Case cases[] = {
        {{"libm.so.6"},
         0,
         "no_such_entry_point",
         "libm.so.6 has no entry point no_such_entry_point"},
        {{"librefit-absent.so.1"}, 0, "pow", "cannot load librefit-absent.so.1: "},
        // The first opens, the second does not: the one that failed is named.
        {{"libm.so.6", "librefit-absent.so.1"}, 0, "pow", "cannot load librefit-absent.so.1: "},
        {{"libm.so.6"}, 1, "pow", "no library number 1 of 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        SharedLibrary library(c.names);
        // Stays empty if nothing is thrown, and the comparison below then fails.
        std::string message;
        try {
            library.entry(c.index, c.entry);
        } catch (const LibraryError& e) {
            message = e.what();
        }
        // Only the start is compared, because the loader's own wording follows in some cases.
        EXPECT_EQ(message.substr(0, c.error.size()), c.error);
        if (c.error.starts_with("cannot load")) {
            // The loader's reason follows, and the failure stays: open() says it again.
            EXPECT_GT(message.size(), c.error.size());
            EXPECT_EQ(library.open(), message);
            EXPECT_FALSE(library.isOpen());
        }
    }
}
