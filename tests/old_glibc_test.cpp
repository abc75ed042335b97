// The Linux release's replacements for what newer glibc versions provide,
// linked as into the module: exceptions are thrown and caught through the
// replaced lookup of unwinding data, which finds what glibc's own finds.
// A plain program (the release build has no GoogleTest): exit 0 when all
// holds, else the first failure on standard error.
#include <dlfcn.h>

#include <cstdio>
#include <stdexcept>
#include <string>

extern "C" int __real__dl_find_object(void* address, dl_find_object* result);
extern "C" int __wrap__dl_find_object(void* address, dl_find_object* result);

namespace {

int fail(const std::string& what) {
    std::fprintf(stderr, "old glibc replacements: %s\n", what.c_str());
    return 1;
}

[[gnu::noinline]] int thrower(int depth) {
    if (depth == 0) {
        throw std::runtime_error("unwound");
    }
    return thrower(depth - 1) + 1;
}

}  // namespace

int main() {
    // Addresses in this program, in the C library and in the C++ runtime.
    void* addresses[] = {reinterpret_cast<void*>(&main), reinterpret_cast<void*>(&std::fprintf),
                         reinterpret_cast<void*>(&thrower)};
    for (void* address : addresses) {
        dl_find_object mine{};
        dl_find_object glibcs{};
        const int found = __wrap__dl_find_object(address, &mine);
        if (found != __real__dl_find_object(address, &glibcs)) {
            return fail("found where glibc does not, or the reverse");
        }
        if (found == 0 && (mine.dlfo_eh_frame != glibcs.dlfo_eh_frame || mine.dlfo_eh_frame == nullptr)) {
            return fail("the unwinding data differs from glibc's");
        }
    }
    dl_find_object none{};
    if (__wrap__dl_find_object(nullptr, &none) != -1) {
        return fail("an address in no object was found");
    }
    try {
        thrower(5);
    } catch (const std::runtime_error& error) {
        if (std::string(error.what()) != "unwound") {
            return fail("the wrong exception arrived");
        }
        std::puts("exceptions unwind through the replaced lookup");
        return 0;
    }
    return fail("the exception was not caught");
}
