// Linked into the Linux release's module only. The module carries its C++
// runtime (libstdc++ and libgcc, linked statically) so that it needs nothing
// but glibc; built on a new glibc, that runtime asks for symbols that old
// glibc versions lack. Every one of them is redirected here (the linker's
// --wrap, set beside this file's build) to a glibc symbol that glibc 2.17
// already had, or done here with calls it had, so that clients on every
// Linux of the last decade can load the module. The release's hardening
// test fails if anything newer than glibc 2.17 is left.
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {

// The symbols at their old versions. memcpy@GLIBC_2.2.5 is the original
// memcpy (it also copies overlapping memory, as memmove does). The thread
// functions moved into libc in glibc 2.34; before that they were
// libpthread's, present only when the host loaded it (a client always does),
// hence weak.
void* talorvex_memcpy_old(void* to, const void* from, std::size_t size);
__asm__(".symver talorvex_memcpy_old, memcpy@GLIBC_2.2.5");
int talorvex_key_create_old(pthread_key_t* key, void (*destructor)(void*)) __attribute__((weak));
__asm__(".symver talorvex_key_create_old, __pthread_key_create@GLIBC_2.2.5");
int talorvex_once_old(pthread_once_t* once, void (*routine)()) __attribute__((weak));
__asm__(".symver talorvex_once_old, pthread_once@GLIBC_2.2.5");

// What the runtime's references are redirected to.
void* __wrap_memcpy(void* to, const void* from, std::size_t size);
int __wrap___pthread_key_create(pthread_key_t* key, void (*destructor)(void*));
int __wrap_pthread_once(pthread_once_t* once, void (*routine)());
int __wrap_getentropy(void* buffer, std::size_t length);
std::uint32_t __wrap_arc4random();
int __wrap__dl_find_object(void* address, dl_find_object* result);

void* __wrap_memcpy(void* to, const void* from, std::size_t size) { return talorvex_memcpy_old(to, from, size); }

int __wrap___pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) {
    return talorvex_key_create_old != nullptr ? talorvex_key_create_old(key, destructor) : ENOSYS;
}

int __wrap_pthread_once(pthread_once_t* once, void (*routine)()) {
    if (talorvex_once_old != nullptr) {
        return talorvex_once_old(once, routine);
    }
    // Without libpthread the process has one thread: once is a flag.
    if (*once == PTHREAD_ONCE_INIT) {
        *once = PTHREAD_ONCE_INIT + 1;
        routine();
    }
    return 0;
}

// glibc 2.32 tells the C++ runtime that the process has one thread, so that
// it may skip atomic operations. Not knowing is always safe: zero keeps them.
char __wrap___libc_single_threaded = 0;

// The C++ runtime's std::random_device, which the module never uses, reads
// the kernel's random numbers through functions of glibc 2.25 and 2.36; the
// system call itself is older than both.
int __wrap_getentropy(void* buffer, std::size_t length) {
    if (length > 256) {
        errno = EIO;
        return -1;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (std::size_t done = 0; done < length;) {
        const long got = syscall(SYS_getrandom, bytes + done, length - done, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return -1;
        }
        done += static_cast<std::size_t>(got);
    }
    return 0;
}

std::uint32_t __wrap_arc4random() {
    std::uint32_t value = 0;
    while (__wrap_getentropy(&value, sizeof value) != 0) {
    }
    return value;
}

// glibc 2.35 finds the exception-handling data of the object holding an
// address for the unwinder; before it, the unwinder walked the loaded
// objects with dl_iterate_phdr, as this does. Only the fields the unwinder
// reads are filled in.
struct TalorvexFound {
    std::uintptr_t address;
    dl_find_object* result;
    bool found;
};

int __wrap__dl_find_object(void* address, dl_find_object* result) {
    TalorvexFound search{reinterpret_cast<std::uintptr_t>(address), result, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& wanted = *static_cast<TalorvexFound*>(data);
            const ElfW(Phdr)* holding = nullptr;
            const ElfW(Phdr)* frames = nullptr;
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& header = info->dlpi_phdr[i];
                const std::uintptr_t start = info->dlpi_addr + header.p_vaddr;
                if (header.p_type == PT_LOAD && wanted.address >= start && wanted.address < start + header.p_memsz) {
                    holding = &header;
                } else if (header.p_type == PT_GNU_EH_FRAME) {
                    frames = &header;
                }
            }
            if (holding == nullptr) {
                return 0;  // the next object
            }
            std::memset(wanted.result, 0, sizeof *wanted.result);
            const std::uintptr_t start = info->dlpi_addr + holding->p_vaddr;
            wanted.result->dlfo_map_start = reinterpret_cast<void*>(start);
            wanted.result->dlfo_map_end = reinterpret_cast<void*>(start + holding->p_memsz);
            wanted.result->dlfo_eh_frame =
                frames != nullptr ? reinterpret_cast<void*>(info->dlpi_addr + frames->p_vaddr) : nullptr;
            wanted.found = true;
            return 1;
        },
        &search);
    return search.found ? 0 : -1;
}

}  // extern "C"
