// Whether a text holds pieces in the order given, each after the end of the
// one before; the failure names the first missing piece and shows the text.
// Tests of long output (a trace, a report, a session) name only the pieces
// that set their case apart.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talorvex::testing {

inline ::testing::AssertionResult holdsInOrder(const std::string& text, const std::vector<std::string>& pieces) {
    std::size_t from = 0;
    for (const std::string& piece : pieces) {
        const std::size_t at = text.find(piece, from);
        if (at == std::string::npos) {
            return ::testing::AssertionFailure() << "missing, or out of order: \"" << piece << "\" in:\n" << text;
        }
        from = at + piece.size();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace talorvex::testing
