// The door to POSIX with its system calls replaced by a test: a script of
// the errors each entry fails with, the table as the system filled it, and
// the fixture that starts every test with an empty script. Shared by the
// door's tests and the test of stoppable work.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "host/posix_calls.h"
#include "tests/support/replaced_call.h"

namespace talorvex::host {

template <class Function>
using Replaced = testing::ReplacedCall<PosixCalls, Function>;

// What the test's replacements do. Each entry named in failures fails with
// the errors listed, one call each, before the system's own is called; a
// read or write takes at most piece bytes a call.
struct Script {
    std::map<std::string, std::vector<int>> failures;
    std::size_t piece = 0;
    int calls = 0;

    // The error the next call of the entry fails with; 0 to call the system.
    int nextFailure(const std::string& entry) {
        ++calls;
        std::vector<int>& errors = failures[entry];
        if (errors.empty()) {
            return 0;
        }
        const int error = errors.front();
        errors.erase(errors.begin());
        return error;
    }
    std::size_t pieceOf(std::size_t size) const { return piece == 0 ? size : std::min(size, piece); }
};

inline Script g_script;
inline PosixCalls g_system;  // the table as the system filled it

class PosixDoorTest : public ::testing::Test {
protected:
    PosixDoorTest() {
        g_script = {};
        g_system = posixCalls();
    }
};

}  // namespace talorvex::host
