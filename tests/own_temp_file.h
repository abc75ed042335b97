// Temporary files of the running test's own, so that tests running side by
// side never share one, and reading one back. They are removed when the
// test program ends: a suite run thousands of times leaves no litter.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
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
    std::string path =
        ::testing::TempDir() + "talorvex_" + test->name() + "_" + std::to_string(TALORVEX_PROCESS_ID()) + "_" + what;
    made.add(path);
    return path;
}

// The whole file, byte for byte.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace talorvex::testing
