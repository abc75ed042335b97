// Temporary files of the running test's own, so that tests running side by
// side never share one, and reading one back. They are removed when the
// test program ends: a suite run thousands of times leaves no litter.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#define TALORVEX_PROCESS_ID _getpid
#else
#include <unistd.h>
#define TALORVEX_PROCESS_ID getpid
#endif

namespace talorvex::testing {

class TempFiles {
public:
    TempFiles() = default;
    TempFiles(const TempFiles&) = delete;
    TempFiles& operator=(const TempFiles&) = delete;
    ~TempFiles() {
        for (const std::string& path : paths_) {
            std::remove(path.c_str());
        }
    }
    void add(const std::string& path) { paths_.push_back(path); }

private:
    std::vector<std::string> paths_;
};

inline std::string ownTempFile(const std::string& what) {
    static TempFiles made;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string path = ::testing::TempDir() + "talorvex_" + (test != nullptr ? test->name() : "no_test") + "_" +
                       std::to_string(TALORVEX_PROCESS_ID()) + "_" + what;
    made.add(path);
    return path;
}

// A stream to write and read back, in a file of the test's own. Not
// std::tmpfile(): Windows' runtime names its file from the clock and opens
// it only after letting the name go, so two suites started side by side can
// be handed one name, and one of them no stream at all.
inline std::FILE* ownTempStream() {
    static std::atomic<int> made{0};
    const std::string path = ownTempFile("stream" + std::to_string(++made));
    std::FILE* stream = std::fopen(path.c_str(), "w+b");
    if (stream == nullptr) {
        std::perror(path.c_str());
        std::abort();
    }
    return stream;
}

// The whole file, byte for byte.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace talorvex::testing
