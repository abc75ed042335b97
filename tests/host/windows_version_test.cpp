// What Windows itself reads from the DLL's version resource: the block its
// file properties show, and the numeric version.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "plugin/identity_text.h"

namespace {

// The module's file, and the terminal host's beside it (the same version).
void checkFileProperties(const char* file) {
    SCOPED_TRACE(file);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(file, &ignored);
    ASSERT_GT(size, 0u) << "no version resource, error " << GetLastError();
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(file, 0, size, block.data()));

    const auto text = [&](const char* name) {
        char* value = nullptr;
        UINT length = 0;
        const std::string path = std::string("\\StringFileInfo\\040904b0\\") + name;
        if (!VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || length == 0) {
            return std::string("(missing)");
        }
        return std::string(value);
    };
    // Every string is checked in the file itself (windows_dll_tables, which
    // runs where wine cannot); here Windows' own reading of one, and the
    // numeric version, which only Windows reads.
    EXPECT_EQ(text("ProductName"), TALORVEX_NAME);

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, DWORD{TALORVEX_VERSION_MAJOR} << 16 | TALORVEX_VERSION_MINOR);
    EXPECT_EQ(fixed->dwFileVersionLS, DWORD{TALORVEX_VERSION_PATCH} << 16);
}

TEST(WindowsVersionTest, TheFilePropertiesNameTheModule) { checkFileProperties(TALORVEX_MODULE_PATH); }

#if defined(TALORVEX_CHAT_PATH)
TEST(WindowsVersionTest, TheTerminalHostCarriesTheSameVersion) { checkFileProperties(TALORVEX_CHAT_PATH); }
#endif

}  // namespace
