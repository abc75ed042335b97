// The loader's reason as the terminal host's message quotes it, after
// "cannot load the module PATH: ", which names the file already.
#include <gtest/gtest.h>

#include <string>

#include "host/module_loader.h"

namespace talorvex::host {
namespace {

TEST(LoaderReasonTest, NamesTheFileOnceInTheSystemsWording) {
    struct Case {
        const char* path;
        const char* reason;  // as the system gave it
        const char* quoted;
    };
    const Case cases[] = {
        // Linux: dlerror() begins with the name.
        {"./t.so", "./t.so: cannot open shared object file: No such file or directory",
         "cannot open shared object file: No such file or directory"},
        {"./t.so", "./other.so: undefined symbol: x", "./other.so: undefined symbol: x"},
        {"./t.so", "./t.so:no space", "./t.so:no space"},
        // Windows: the file is "%1", wherever it stands, as often as it does.
        {"C:\\d\\t.dll", "%1 is not a valid Win32 application.", "C:\\d\\t.dll is not a valid Win32 application."},
        {"t.dll", "Bad format: %1, %1.", "Bad format: t.dll, t.dll."},
        {"t.dll", "%1%1", "t.dllt.dll"},
        {"t.dll", "%10 and %", "t.dll0 and %"},
        // A name that holds "%1" is not filled in again.
        {"a%1b.dll", "%1 failed", "a%1b.dll failed"},
        {"t.dll", "The specified module could not be found.", "The specified module could not be found."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loaderReason(c.reason, c.path), c.quoted) << c.path << " / " << c.reason;
    }
}

}  // namespace
}  // namespace talorvex::host
