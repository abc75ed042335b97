// The loop both doors read the start of a file with: a system gives what it
// has of a read, and the rest comes in the reads that follow, until the
// file ends.
#pragma once

#include <cstddef>
#include <string>

namespace talorvex::host {

// Up to size bytes into bytes, through readSome(into, wanted), which reads
// what it can of wanted bytes and says how many it gave: 0 at the end of
// the file, less when it failed. bytes ends as long as what was read; false
// when a read failed, and what was read is then no use to anybody.
template <class ReadSome>
bool readInPieces(std::string& bytes, std::size_t size, ReadSome readSome) {
    bytes.assign(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        const auto count = readSome(bytes.data() + got, size - got);
        if (count < 0) {
            return false;
        }
        if (count == 0) {
            break;
        }
        got += static_cast<std::size_t>(count);
    }
    bytes.resize(got);
    return true;
}

}  // namespace talorvex::host
