// What the Windows build of the test suite leaves out, and why: one line
// each, all of them here. A test left out is reported as skipped.
//  - ChatTerminalTest: a pseudo-terminal and libedit are Linux's; the test is
//    built only where the line editor is (tests/CMakeLists.txt). The Windows
//    console is typed at by windows_console_typed_at instead.
//  - module_exports and memcheck_end_to_end read an ELF file and run
//    valgrind; the DLL's own tables are checked by windows_dll_tables.
//  - Where 32-bit wine runs under qemu-i386, every program start costs a
//    minute or more: of ChatPipeTest only a piped session and the module
//    that calls what the host does not offer run (tests/CMakeLists.txt).
#pragma once

#include <gtest/gtest.h>

namespace talorvex::testing {

// Windows has no /dev/full, the device that fails every write.
inline constexpr const char* kNoFailingDevice = "no /dev/full to make a write fail";
// Nor files in memory that can be sealed against writing.
inline constexpr const char* kNoSealedFile = "no sealed file to refuse a write";
// A module that reads from its standard output leaves it in error on
// Linux; on Windows the program finds no error there.
inline constexpr const char* kNoOutputLeftInError = "no read that leaves standard output in error";

}  // namespace talorvex::testing

#if defined(_WIN32)
#define TALORVEX_NOT_ON_WINDOWS(reason) GTEST_SKIP() << "left out on Windows: " << (reason)
#else
#define TALORVEX_NOT_ON_WINDOWS(reason) static_cast<void>(reason)
#endif
