// Shell loops for the scripts the tests run: a script waits for a state (a
// file holds a text, a process has taken a signal), never for a time.
#pragma once

#include <string>

namespace talorvex::testing {

// A shell loop that waits until condition holds, for 30 s at most: a state
// that never comes fails the test's own checks instead of hanging it.
inline std::string untilShellTrue(const std::string& condition) {
    return "i=0; while ! { " + condition + "; } && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done";
}

// A shell loop that waits until the process whose id the shell variable
// holds has ended, though its parent has not yet asked how (a script that
// feeds the process's input keeps it open until then).
inline std::string untilProcessEnded(const std::string& pidVariable) {
    const std::string status = "/proc/$" + pidVariable + "/status";
    return untilShellTrue("! [ -e " + status + " ] || grep -q '^State:.*Z' " + status + " 2>/dev/null");
}

}  // namespace talorvex::testing
