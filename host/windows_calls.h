// The system calls of the door to Windows (platform_windows.cpp and the
// console's keys in injected_enter.cpp), each through an entry of one
// table, as SQLite's OS layer keeps its own: a test replaces an entry to
// make that call fail, come back short, or name an error, or to set the
// time, and puts it back. The program never changes the table. Each entry
// has the C runtime's calling convention, whatever the system's function
// has, so that a test may fill it with a plain lambda.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

// The C runtime's own reader of the wide command line, which the startup
// code of a wide program calls; declared here as msvcrt.dll exports it.
extern "C" {
struct TalorvexStartupInfo {
    int newMode;
};
int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expandWildcards,
                   TalorvexStartupInfo* startup);
}

namespace talorvex::host {

struct WindowsCalls {
    // The program.
    int (*wgetmainargs)(int* argc, wchar_t*** argv, wchar_t*** environment, int expandWildcards,
                        TalorvexStartupInfo* startup);
    DWORD (*GetModuleFileNameW)(HMODULE module, wchar_t* into, DWORD size);
    // The C runtime's descriptors and streams.
    int (*wopen)(const wchar_t* path, int flags, int mode);
    int (*close)(int descriptor);
    int (*read)(int descriptor, void* into, unsigned size);
    int (*write)(int descriptor, const void* from, unsigned size);
    int (*dup)(int descriptor);
    int (*dup2)(int source, int target);
    int (*pipe)(int ends[2], unsigned size, int mode);
    std::intptr_t (*get_osfhandle)(int descriptor);
    long long (*filelengthi64)(int descriptor);
    std::FILE* (*fdopen)(int descriptor, const char* mode);
    int (*setmode)(int descriptor, int mode);
    std::size_t (*fwrite)(const void* from, std::size_t size, std::size_t count, std::FILE* stream);
    int (*fflush)(std::FILE* stream);
    // The system's error behind the C runtime's last failure (_doserrno).
    unsigned long (*doserrno)();
    // Files.
    HANDLE(*CreateFileW)
    (const wchar_t* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition, DWORD flags,
     HANDLE templateFile);
    BOOL (*GetFileInformationByHandle)(HANDLE file, BY_HANDLE_FILE_INFORMATION* info);
    BOOL (*CloseHandle)(HANDLE handle);
    DWORD (*GetFileAttributesW)(const wchar_t* path);
    DWORD (*GetFullPathNameW)(const wchar_t* path, DWORD size, wchar_t* into, wchar_t** name);
    // Loading a module, and the system's words for an error.
    UINT (*SetErrorMode)(UINT mode);
    HMODULE (*LoadLibraryExW)(const wchar_t* path, HANDLE reserved, DWORD flags);
    FARPROC (*GetProcAddress)(HMODULE module, const char* name);
    BOOL (*FreeLibrary)(HMODULE module);
    DWORD (*GetLastError)();
    void (*SetLastError)(DWORD error);
    DWORD(*FormatMessageW)
    (DWORD flags, const void* source, DWORD message, DWORD language, wchar_t* into, DWORD size, va_list* arguments);
    HLOCAL (*LocalFree)(HLOCAL memory);
    // The console.
    HANDLE (*GetStdHandle)(DWORD which);
    BOOL (*GetConsoleMode)(HANDLE console, DWORD* mode);
    BOOL (*SetConsoleMode)(HANDLE console, DWORD mode);
    BOOL (*WriteConsoleW)(HANDLE console, const void* text, DWORD length, DWORD* written, void* reserved);
    BOOL (*ReadConsoleW)(HANDLE console, void* into, DWORD length, DWORD* read, CONSOLE_READCONSOLE_CONTROL* control);
    BOOL (*GetConsoleScreenBufferInfo)(HANDLE console, CONSOLE_SCREEN_BUFFER_INFO* info);
    BOOL (*SetConsoleTextAttribute)(HANDLE console, WORD attributes);
    BOOL (*SetConsoleCtrlHandler)(PHANDLER_ROUTINE handler, BOOL add);
    BOOL (*GetNumberOfConsoleInputEvents)(HANDLE console, DWORD* count);
    BOOL (*PeekConsoleInputW)(HANDLE console, INPUT_RECORD* into, DWORD length, DWORD* read);
    BOOL (*ReadConsoleInputW)(HANDLE console, INPUT_RECORD* into, DWORD length, DWORD* read);
    BOOL (*WriteConsoleInputW)(HANDLE console, const INPUT_RECORD* keys, DWORD length, DWORD* written);
    // Time: the monotonic clock.
    std::chrono::steady_clock::time_point (*now)();
};

// The table the door calls through; its entries start as the system's own.
WindowsCalls& windowsCalls();

}  // namespace talorvex::host
