// Linked into what users download for Linux, the module and the terminal
// host. Built on a new glibc, they and the C++ runtime inside them ask for
// symbols that glibc 2.17 lacks. Each of them is redirected here (the
// linker's --wrap, listed where cmake/GlibcFloor.cmake is called) and
// handed on to the version glibc 2.17 already had, which every later glibc
// keeps, so that both start on every Linux of the last decade.
#if !defined(__x86_64__)
#error "the symbol versions below are those of x86_64"
#endif

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstddef>

extern "C" {

// glibc 2.32 tells the C++ runtime that the process has one thread, so that
// it may skip atomic operations. Not knowing is always safe: zero keeps them.
char __wrap___libc_single_threaded = 0;

// glibc 2.29 gave log and exp new symbol versions, and 2.23 lgamma; the old
// ones differ only in setting errno the old way for arguments out of range.
// Before glibc 2.28, log@GLIBC_2.2.5 is an older implementation than
// today's, and may differ from it in the last bit. The module's reply size
// estimate comes out the same all the same: it truncates what it adds up,
// and tests/module/estimate_proof_test.cpp shows that no face comes within two
// units in the last place of a step. The terminal host's statistics take
// what the system gives.
double talorvex_log_old(double x);
__asm__(".symver talorvex_log_old, log@GLIBC_2.2.5");
double talorvex_exp_old(double x);
__asm__(".symver talorvex_exp_old, exp@GLIBC_2.2.5");
double talorvex_lgamma_old(double x);
__asm__(".symver talorvex_lgamma_old, lgamma@GLIBC_2.2.5");

double __wrap_log(double x);
double __wrap_exp(double x);
double __wrap_lgamma(double x);
double __wrap_log(double x) { return talorvex_log_old(x); }
double __wrap_exp(double x) { return talorvex_exp_old(x); }
double __wrap_lgamma(double x) { return talorvex_lgamma_old(x); }

// The thread and dynamic-loading functions moved into libc in glibc 2.34;
// before, they were libpthread's and libdl's, which the terminal host names
// as needed for that reason.
int talorvex_pthread_create_old(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                                void* argument);
__asm__(".symver talorvex_pthread_create_old, pthread_create@GLIBC_2.2.5");
int talorvex_pthread_join_old(pthread_t thread, void** result);
__asm__(".symver talorvex_pthread_join_old, pthread_join@GLIBC_2.2.5");
int talorvex_pthread_once_old(pthread_once_t* once, void (*routine)());
__asm__(".symver talorvex_pthread_once_old, pthread_once@GLIBC_2.2.5");
void* talorvex_dlopen_old(const char* path, int flags);
__asm__(".symver talorvex_dlopen_old, dlopen@GLIBC_2.2.5");
void* talorvex_dlsym_old(void* handle, const char* name);
__asm__(".symver talorvex_dlsym_old, dlsym@GLIBC_2.2.5");
char* talorvex_dlerror_old();
__asm__(".symver talorvex_dlerror_old, dlerror@GLIBC_2.2.5");
int talorvex_dlclose_old(void* handle);
__asm__(".symver talorvex_dlclose_old, dlclose@GLIBC_2.2.5");

int talorvex_pthread_sigmask_old(int how, const sigset_t* mask, sigset_t* old);
__asm__(".symver talorvex_pthread_sigmask_old, pthread_sigmask@GLIBC_2.2.5");

int __wrap_pthread_sigmask(int how, const sigset_t* mask, sigset_t* old);
int __wrap_pthread_sigmask(int how, const sigset_t* mask, sigset_t* old) {
    return talorvex_pthread_sigmask_old(how, mask, old);
}
int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument);
int __wrap_pthread_join(pthread_t thread, void** result);
int __wrap_pthread_once(pthread_once_t* once, void (*routine)());
void* __wrap_dlopen(const char* path, int flags);
void* __wrap_dlsym(void* handle, const char* name);
char* __wrap_dlerror();
int __wrap_dlclose(void* handle);
int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                          void* argument) {
    return talorvex_pthread_create_old(thread, attributes, routine, argument);
}
int __wrap_pthread_join(pthread_t thread, void** result) { return talorvex_pthread_join_old(thread, result); }
int __wrap_pthread_once(pthread_once_t* once, void (*routine)()) { return talorvex_pthread_once_old(once, routine); }
void* __wrap_dlopen(const char* path, int flags) { return talorvex_dlopen_old(path, flags); }
void* __wrap_dlsym(void* handle, const char* name) { return talorvex_dlsym_old(handle, name); }
char* __wrap_dlerror() { return talorvex_dlerror_old(); }
int __wrap_dlclose(void* handle) { return talorvex_dlclose_old(handle); }

// Waiting on a condition with a deadline of the steady clock came with glibc
// 2.34; before, a deadline was on the system clock only. The deadline is
// carried over as the same time from now: a wait is as long, unless the
// system clock is set meanwhile.
int talorvex_pthread_cond_timedwait_old(pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* deadline);
__asm__(".symver talorvex_pthread_cond_timedwait_old, pthread_cond_timedwait@GLIBC_2.3.2");

int __wrap_pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock,
                                  const timespec* deadline);
int __wrap_pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock,
                                  const timespec* deadline) {
    if (clock == CLOCK_REALTIME) {
        return talorvex_pthread_cond_timedwait_old(condition, mutex, deadline);
    }
    timespec now{};
    timespec system{};
    if (clock_gettime(clock, &now) != 0 || clock_gettime(CLOCK_REALTIME, &system) != 0) {
        return EINVAL;
    }
    constexpr long kNanoseconds = 1000000000L;
    long long left =
        (static_cast<long long>(deadline->tv_sec) - now.tv_sec) * kNanoseconds + (deadline->tv_nsec - now.tv_nsec);
    if (left < 0) {
        left = 0;
    }
    const long long at = static_cast<long long>(system.tv_nsec) + left % kNanoseconds;
    timespec onSystemClock{};
    onSystemClock.tv_sec = static_cast<time_t>(system.tv_sec + left / kNanoseconds + at / kNanoseconds);
    onSystemClock.tv_nsec = static_cast<long>(at % kNanoseconds);
    return talorvex_pthread_cond_timedwait_old(condition, mutex, &onSystemClock);
}

// Before glibc 2.33, stat and fstat were inline calls of these, which take
// the layout's version first: 1 is x86_64's only one.
int talorvex_xstat_old(int layout, const char* path, struct stat* result);
__asm__(".symver talorvex_xstat_old, __xstat@GLIBC_2.2.5");
int talorvex_fxstat_old(int layout, int descriptor, struct stat* result);
__asm__(".symver talorvex_fxstat_old, __fxstat@GLIBC_2.2.5");
constexpr int kStatLayout = 1;

int __wrap_stat(const char* path, struct stat* result);
int __wrap_fstat(int descriptor, struct stat* result);
int __wrap_stat(const char* path, struct stat* result) { return talorvex_xstat_old(kStatLayout, path, result); }
int __wrap_fstat(int descriptor, struct stat* result) { return talorvex_fxstat_old(kStatLayout, descriptor, result); }

// A program's start. Since glibc 2.34 the start-up code passes no
// constructor runner, and glibc runs the program's constructors itself;
// before, it ran only the runner it was given. This one does what both do.
using TalorvexMain = int (*)(int, char**, char**);
using TalorvexRunner = void (*)(int, char**, char**);
int talorvex_libc_start_main_old(TalorvexMain main, int argc, char** argv, TalorvexRunner init, void (*fini)(),
                                 void (*loaderFini)(), void* stackEnd);
__asm__(".symver talorvex_libc_start_main_old, __libc_start_main@GLIBC_2.2.5");
int __wrap___libc_start_main(TalorvexMain main, int argc, char** argv, TalorvexRunner init, void (*fini)(),
                             void (*loaderFini)(), void* stackEnd);

// The program's own constructors, as the linker lists them; the loader runs
// the pre-initialisers of a dynamically linked program itself.
void _init();
extern TalorvexRunner __init_array_start[];
extern TalorvexRunner __init_array_end[];

}  // extern "C"

namespace {

void runConstructors(int argc, char** argv, char** environment) {
    _init();
    const std::ptrdiff_t count = __init_array_end - __init_array_start;
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        __init_array_start[i](argc, argv, environment);
    }
}

}  // namespace

int __wrap___libc_start_main(TalorvexMain main, int argc, char** argv, TalorvexRunner init, void (*fini)(),
                             void (*loaderFini)(), void* stackEnd) {
    return talorvex_libc_start_main_old(main, argc, argv, init != nullptr ? init : runConstructors, fini, loaderFini,
                                        stackEnd);
}
