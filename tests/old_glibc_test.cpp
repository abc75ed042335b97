// The Linux release's replacements for what newer glibc versions provide,
// linked as into the module: exceptions are thrown and caught through the
// replaced lookup of unwinding data, which finds what glibc's own finds.
// A plain program (the release build has no GoogleTest): exit 0 when all
// holds, else the first failure on standard error.
#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

extern "C" int __real__dl_find_object(void* address, dl_find_object* result);
extern "C" int __wrap__dl_find_object(void* address, dl_find_object* result);
extern "C" int __wrap___pthread_key_create(pthread_key_t* key, void (*destructor)(void*));
extern "C" int __wrap_pthread_once(pthread_once_t* once, void (*routine)());
extern "C" int __wrap_getentropy(void* buffer, std::size_t length);
extern "C" std::uint32_t __wrap_arc4random();
extern "C" char __wrap___libc_single_threaded;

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

int g_onceRuns = 0;
void countOnceRun() { ++g_onceRuns; }

// The thread and random-number replacements do what the glibc functions they
// stand for do.
const char* threadsAndEntropyProblem() {
    pthread_key_t key{};
    int value = 0;
    if (__wrap___pthread_key_create(&key, nullptr) != 0 || pthread_setspecific(key, &value) != 0 ||
        pthread_getspecific(key) != &value) {
        return "a thread key is not made";
    }
    pthread_once_t once = PTHREAD_ONCE_INIT;
    if (__wrap_pthread_once(&once, countOnceRun) != 0 || __wrap_pthread_once(&once, countOnceRun) != 0 ||
        g_onceRuns != 1) {
        return "pthread_once does not run its routine exactly once";
    }
    // Not knowing whether the process has one thread is what keeps the
    // runtime's atomic operations: the host may start threads.
    if (__wrap___libc_single_threaded != 0) {
        return "the process claims to have one thread";
    }
    // 256 bytes at most, as glibc's getentropy; each byte is drawn (a byte
    // left zero in all of 256 draws would be a one in 2^2048 chance).
    std::array<unsigned char, 256> seen{};
    for (int draw = 0; draw < 256; ++draw) {
        std::array<unsigned char, 256> bytes{};
        if (__wrap_getentropy(bytes.data(), bytes.size()) != 0) {
            return "getentropy fails for 256 bytes";
        }
        std::transform(seen.begin(), seen.end(), bytes.begin(), seen.begin(),
                       [](unsigned char a, unsigned char b) { return static_cast<unsigned char>(a | b); });
    }
    if (std::count(seen.begin(), seen.end(), 0) != 0) {
        return "getentropy leaves bytes undrawn";
    }
    std::array<unsigned char, 257> tooMany{};
    errno = 0;
    if (__wrap_getentropy(tooMany.data(), tooMany.size()) != -1 || errno != EIO) {
        return "getentropy takes more than 256 bytes";
    }
    std::uint32_t bits = 0;
    for (int draw = 0; draw < 64; ++draw) {
        bits |= __wrap_arc4random();
    }
    if (bits != 0xffffffffu) {
        return "arc4random leaves bits undrawn";
    }
    return nullptr;
}

}  // namespace

int main() {
    if (const char* problem = threadsAndEntropyProblem()) {
        return fail(problem);
    }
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
