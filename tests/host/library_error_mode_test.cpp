// Loading a module asks the system to show no dialog box of its own while it
// loads (the program says why a module will not load itself). The terminal
// host's later work, such as a trace on a drive without media, gets the
// process's own way of reporting errors back.
#include <gtest/gtest.h>
#include <windows.h>

#include <string_view>

#include "host/platform.h"

namespace talorvex::host {
namespace {

TEST(LibraryErrorModeTest, LoadingAModuleLeavesTheErrorModeAsItWas) {
    const UINT before = SetErrorMode(0);
    for (const char* path : {TALORVEX_MODULE_PATH, "no such module.dll"}) {
        SCOPED_TRACE(path);
        void* library = openLibrary(path);
        EXPECT_EQ(library != nullptr, path == std::string_view(TALORVEX_MODULE_PATH)) << lastLibraryError();
        if (library != nullptr) {
            closeLibrary(library);
        }
        EXPECT_EQ(GetErrorMode(), 0u);
    }
    SetErrorMode(before);
}

}  // namespace
}  // namespace talorvex::host
