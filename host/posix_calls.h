// The system calls of the door to POSIX (platform_posix.cpp), each through
// an entry of one table, as SQLite's OS layer keeps its own: a test replaces
// an entry to make that call fail, come back short or be interrupted, or to
// set the time, and puts it back. The program never changes the table.
#pragma once

#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>

namespace talorvex::host {

struct PosixCalls {
    // Files and descriptors.
    int (*open)(const char* path, int flags, mode_t mode);
    int (*close)(int descriptor);
    ssize_t (*read)(int descriptor, void* into, std::size_t size);
    ssize_t (*write)(int descriptor, const void* from, std::size_t size);
    int (*dup)(int descriptor);
    int (*dup2)(int source, int target);
    int (*pipe)(int ends[2]);
    int (*stat)(const char* path, struct stat* status);
    int (*fstat)(int descriptor, struct stat* status);
    ssize_t (*readlink)(const char* path, char* into, std::size_t size);
    std::FILE* (*fdopen)(int descriptor, const char* mode);
    std::FILE* (*fopen)(const char* path, const char* mode);
    // Loading a module.
    void* (*dlopen)(const char* path, int flags);
    void* (*dlsym)(void* library, const char* name);
    int (*dlclose)(void* library);
    char* (*dlerror)();
    // The terminal (ioctl's two requests, each an entry of its own).
    int (*isatty)(int descriptor);
    int (*windowSize)(int descriptor, winsize* size);  // TIOCGWINSZ
    int (*unreadBytes)(int descriptor, int* count);    // FIONREAD
    int (*tcgetattr)(int descriptor, termios* mode);
    int (*tcsetattr)(int descriptor, int when, const termios* mode);
    pid_t (*tcgetpgrp)(int descriptor);
    pid_t (*getpgrp)();
    int (*poll)(pollfd* descriptors, nfds_t count, int timeout);
    int (*ppoll)(pollfd* descriptors, nfds_t count, const timespec* timeout, const sigset_t* during);
    // Signals.
    int (*sigaction)(int signal, const struct sigaction* action, struct sigaction* before);
    int (*kill)(pid_t process, int signal);
    int (*raise)(int signal);
    int (*pthread_sigmask)(int how, const sigset_t* set, sigset_t* before);
    // Time: the monotonic clock, and a pause of the calling thread.
    std::chrono::steady_clock::time_point (*now)();
    void (*sleep)(std::chrono::milliseconds length);
};

// The table the door calls through; its entries start as the system's own.
PosixCalls& posixCalls();

}  // namespace talorvex::host
