// A temporary file of the running test's own, so that tests running side by
// side never share one.
#pragma once

#include <gtest/gtest.h>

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
    return ::testing::TempDir() + "talorvex_" + test->name() + "_" + std::to_string(TALORVEX_PROCESS_ID()) + "_" +
           what;
}

}  // namespace talorvex::testing
