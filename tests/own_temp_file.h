// Temporary files of the running test's own, so that tests running side by
// side never share one, and reading one back.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#if defined(_WIN32)
#include <process.h>
#define TALORVEX_PROCESS_ID _getpid
#else
#include <unistd.h>
#define TALORVEX_PROCESS_ID getpid
#endif

namespace talorvex::testing {

inline std::string ownTempFile(const std::string& what) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return ::testing::TempDir() + "talorvex_" + test->name() + "_" + std::to_string(TALORVEX_PROCESS_ID()) + "_" + what;
}

// The whole file, byte for byte.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace talorvex::testing
