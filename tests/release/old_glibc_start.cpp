// Preloaded into the Linux download's terminal host, this starts it as glibc
// before 2.34 did: only the runner of constructors that the program passes
// to __libc_start_main runs, and none when it passes none. (glibc 2.34 and
// later run the constructors themselves when none is passed, which would
// hide a program that passes none.)
#include <dlfcn.h>

namespace {

using Main = int (*)(int, char**, char**);
using Runner = void (*)(int, char**, char**);
using Start = int (*)(Main, int, char**, Runner, void (*)(), void (*)(), void*);

void runNothing(int, char**, char**) {}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int __libc_start_main(Main main, int argc, char** argv, Runner init,
                                                             void (*fini)(), void (*loaderFini)(), void* stackEnd);

int __libc_start_main(Main main, int argc, char** argv, Runner init, void (*fini)(), void (*loaderFini)(),
                      void* stackEnd) {
    const auto start = reinterpret_cast<Start>(dlvsym(RTLD_NEXT, "__libc_start_main", "GLIBC_2.2.5"));
    return start(main, argc, argv, init != nullptr ? init : runNothing, fini, loaderFini, stackEnd);
}

}  // extern "C"
