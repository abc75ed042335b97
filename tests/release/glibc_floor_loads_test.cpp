// The Linux download's terminal host loads, asks and lets go of the module
// through the glibc 2.17 replacements (release/glibc_floor.cpp). Built with
// the same replacements, this program checks what they do with the module
// it is given: it loads, its entry points are found, it is unloaded once
// let go, and a module that is not there is refused with the loader's
// words. Exits 0 when all hold.
//   glibc_floor_loads_test MODULE
#include <dlfcn.h>

#include <cstring>
#include <string>

#include "tests/support/plain_check.h"

using talorvex::test::check;

int main(int argc, char** argv) {
    if (argc != 2) {
        check(false, "usage: glibc_floor_loads_test MODULE");
        return 2;
    }
    const char* const path = argv[1];
    bool allHold = true;
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    allHold &= check(module != nullptr, "the module did not load");
    if (module != nullptr) {
        allHold &= check(dlsym(module, "ts3plugin_apiVersion") != nullptr, "an entry point was not found");
        allHold &= check(dlclose(module) == 0, "letting the module go failed");
        // Loaded once and let go once: nothing holds it any longer.
        void* still = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
        allHold &= check(still == nullptr, "the module stayed loaded once let go");
        if (still != nullptr) {
            dlclose(still);
        }
    }
    const std::string missing = std::string(path) + ".not-there";
    allHold &= check(dlopen(missing.c_str(), RTLD_NOW) == nullptr, "a missing module loaded");
    const char* const reason = dlerror();
    allHold &= check(reason != nullptr && std::strstr(reason, "not-there") != nullptr,
                     "a missing module's refusal did not name it");
    return allHold ? 0 : 1;
}
