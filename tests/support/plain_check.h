// For the release's small test programs, built without GoogleTest (they
// link what the download links, nothing more): a check that says what
// failed on standard error, and answers whether it held.
#pragma once

#include <cstdio>

namespace talorvex::test {

inline bool check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "FAILED: %s\n", what);
    }
    return holds;
}

}  // namespace talorvex::test
