// The module's trace left out while /stats rolls: paused and resumed once
// each however often asked, put back when the pause ends, and no
// descriptor left open.
#include "chat/trace_pause.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/platform.h"
#include "host/stdout_redirect.h"
#include "tests/support/own_temp_file.h"

namespace talorvex::chat {
namespace {

// The lowest descriptor free: the same afterwards when nothing was left open.
int lowestFreeDescriptor() {
    const int probe = host::duplicateDescriptor(0);
    host::closeDescriptor(probe);
    return probe;
}

TEST(TracePauseTest, PausesAndResumesOnceEachAndLeavesNothingOpen) {
    const std::string path = testing::ownTempFile("trace");
    std::fflush(stdout);
    std::string error;
    auto redirect = host::StdoutRedirect::toFile(path, error);
    ASSERT_NE(redirect, nullptr) << error;
    const int freeBefore = lowestFreeDescriptor();
    {
        TracePause pause(*redirect);
        std::printf("before\n");
        pause.pause("-- left out\n");
        pause.pause("-- left out again\n");  // already paused: nothing more
        std::printf("hidden\n");
        pause.resume();
        std::printf("shown\n");
        pause.resume();  // not paused: nothing happens
        std::printf("still shown\n");
        pause.pause("-- left out once more\n");
        std::printf("hidden too\n");
    }  // the pause ends with its owner
    std::printf("after\n");
    const int freeAfter = lowestFreeDescriptor();
    redirect->restore();
    EXPECT_EQ(freeAfter, freeBefore);
    EXPECT_EQ(testing::readFile(path), "before\n-- left out\nshown\nstill shown\n-- left out once more\nafter\n");
}

}  // namespace
}  // namespace talorvex::chat
