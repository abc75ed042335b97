// The Linux download's terminal host waits on a condition with a deadline of
// the steady clock, and keeps signals from its trace thread; both go through
// the glibc 2.17 replacements (cmake/glibc_floor.cpp) in the release. Built
// with the same replacements, this program checks what they do: a wait that
// nobody ends lasts about as long as asked, a wait that is ended ends then,
// and a blocked signal is blocked. Exits 0 when all hold.
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "FAILED: %s\n", what);
    }
    return holds;
}

}  // namespace

int main() {
    bool allHold = true;
    std::mutex mutex;
    std::condition_variable condition;
    bool ended = false;

    // Nobody ends this wait: it lasts its 1.3 s, seconds and part of one (a
    // deadline that lost either part would end early; one gone wrong the
    // other way would wait long past the generous bound).
    {
        std::unique_lock lock(mutex);
        const auto start = Clock::now();
        const bool woke = condition.wait_for(lock, milliseconds(1300), [&] { return ended; });
        const auto waited = Clock::now() - start;
        allHold &= check(!woke, "a wait nobody ended reported its condition met");
        allHold &= check(waited >= milliseconds(1290), "a wait of 1.3 s ended early");
        allHold &= check(waited < milliseconds(30000), "a wait of 1.3 s lasted past 30 s");
    }
    // The same wait as the C++ runtime asks for it, which would otherwise
    // hide a deadline that comes early by waiting again: it ends at the
    // steady clock's deadline, seconds and part of one, and says so.
    {
        pthread_mutex_t plainMutex = PTHREAD_MUTEX_INITIALIZER;
        pthread_cond_t plainCondition = PTHREAD_COND_INITIALIZER;
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        const auto start = Clock::now();
        deadline.tv_sec += 1;
        deadline.tv_nsec += 300000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        pthread_mutex_lock(&plainMutex);
        const int result = pthread_cond_clockwait(&plainCondition, &plainMutex, CLOCK_MONOTONIC, &deadline);
        pthread_mutex_unlock(&plainMutex);
        const auto waited = Clock::now() - start;
        allHold &= check(result == ETIMEDOUT, "a steady-clock wait nobody ended did not time out");
        allHold &= check(waited >= milliseconds(1290), "a steady-clock wait of 1.3 s ended early");
        allHold &= check(waited < milliseconds(30000), "a steady-clock wait of 1.3 s lasted past 30 s");
    }
    // A wait of a minute ended by another thread after 100 ms.
    {
        std::thread ender([&] {
            std::this_thread::sleep_for(milliseconds(100));
            const std::lock_guard guard(mutex);
            ended = true;
            condition.notify_all();
        });
        std::unique_lock lock(mutex);
        const bool woke = condition.wait_for(lock, std::chrono::minutes(1), [&] { return ended; });
        lock.unlock();
        ender.join();
        allHold &= check(woke, "a wait ended by another thread timed out");
    }
    // A signal blocked in this thread is blocked, and the old mask comes back.
    {
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGUSR1);
        sigset_t before;
        allHold &= check(pthread_sigmask(SIG_BLOCK, &block, &before) == 0, "pthread_sigmask failed");
        sigset_t now;
        pthread_sigmask(SIG_SETMASK, nullptr, &now);
        allHold &= check(sigismember(&now, SIGUSR1) == 1, "SIGUSR1 was not blocked");
        allHold &= check(sigismember(&before, SIGUSR1) == 0, "the mask before was not handed back");
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        pthread_sigmask(SIG_SETMASK, nullptr, &now);
        allHold &= check(sigismember(&now, SIGUSR1) == 0, "SIGUSR1 stayed blocked");
    }
    return allHold ? 0 : 1;
}
