// What the Windows build of the test suite leaves out, and why: one line
// each, all of them here. A test left out is reported as skipped.
#pragma once

#include <gtest/gtest.h>

namespace talorvex::testing {

// Windows has no /dev/full, the device that fails every write.
inline constexpr const char* kNoFailingDevice = "no /dev/full to make a write fail";

}  // namespace talorvex::testing

#if defined(_WIN32)
#define TALORVEX_NOT_ON_WINDOWS(reason) GTEST_SKIP() << "left out on Windows: " << (reason)
#else
#define TALORVEX_NOT_ON_WINDOWS(reason) static_cast<void>(reason)
#endif
