// A door's call made while standard input is closed, so that the lowest
// free descriptor, which the next file opened takes, is 0. Both doors'
// tables name the descriptor calls alike.
#pragma once

namespace talorvex::testing {

template <class Calls, class Action>
auto withInputClosed(const Calls& system, Action action) {
    const int input = system.dup(0);
    system.close(0);
    auto result = action();
    if (input >= 0) {
        system.dup2(input, 0);
        system.close(input);
    }
    return result;
}

}  // namespace talorvex::testing
