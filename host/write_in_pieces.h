// The loop both doors write with: a system takes what it takes of a write,
// and the rest goes in the writes that follow.
#pragma once

#include <cstddef>
#include <string_view>

namespace talorvex::host {

// All of text, through writeSome(rest), which writes what it can of rest
// and says how many of its units it took; it took nothing, or failed, when
// that is not more than 0, and the writing ends there.
template <class Character, class WriteSome>
bool writeInPieces(std::basic_string_view<Character> text, WriteSome writeSome) {
    for (std::size_t done = 0; done < text.size();) {
        const auto took = writeSome(text.substr(done));
        if (took <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(took);
    }
    return true;
}

}  // namespace talorvex::host
