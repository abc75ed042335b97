// The Linux download's terminal host waits on a condition with a deadline of
// the steady clock, joins its trace thread and keeps signals from it; all go
// through the glibc 2.17 replacements (release/glibc_floor.cpp) in the
// release. Built with the same replacements, this program checks what they
// do: a wait that nobody ends lasts about as long as asked, a wait that is
// ended ends then, a join hands back what its thread returned, and a
// blocked signal is blocked. Exits 0 when all hold.
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "tests/support/plain_check.h"

namespace {

using talorvex::test::check;

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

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
    // The same waits as the C++ runtime asks for them, which would otherwise
    // hide a deadline that comes early by waiting again. Each begins where
    // its clock's fraction of a second makes the deadline's nanoseconds wrap
    // past a second or not, and ends at its deadline and says so. (1 s less
    // 1 ms carries a second on the system clock almost always.)
    {
        struct Case {
            const char* what;
            clockid_t clock;
            long long wait;  // nanoseconds from the start; below 0, a deadline already past
            long phase;      // the nanoseconds of phaseClock at the start, or -1 for any
            clockid_t phaseClock;
            milliseconds least, most;
        };
        const Case cases[] = {
            {"1.3 s, no wrap", CLOCK_MONOTONIC, 1300000000LL, 100000000L, CLOCK_MONOTONIC, milliseconds(1290),
             milliseconds(30000)},
            {"0.2 s, wrapping", CLOCK_MONOTONIC, 200000000LL, 900000000L, CLOCK_MONOTONIC, milliseconds(190),
             milliseconds(1500)},
            {"1 s less 1 ms", CLOCK_MONOTONIC, 999000000LL, -1, CLOCK_MONOTONIC, milliseconds(989),
             milliseconds(30000)},
            {"0.1 s on the system clock", CLOCK_REALTIME, 100000000LL, -1, CLOCK_REALTIME, milliseconds(90),
             milliseconds(30000)},
            // Half a second past, early in a second of the system clock: the time
            // left is none, not half a second before the system clock's now.
            {"a deadline 0.5 s past", CLOCK_MONOTONIC, -500000000LL, 100000000L, CLOCK_REALTIME, milliseconds(0),
             milliseconds(30000)},
        };
        for (const Case& c : cases) {
            pthread_mutex_t plainMutex = PTHREAD_MUTEX_INITIALIZER;
            pthread_cond_t plainCondition = PTHREAD_COND_INITIALIZER;
            timespec phase{};
            clock_gettime(c.phaseClock, &phase);
            while (c.phase >= 0 && (phase.tv_nsec < c.phase || phase.tv_nsec >= c.phase + 20000000L)) {
                std::this_thread::sleep_for(milliseconds(1));
                clock_gettime(c.phaseClock, &phase);
            }
            timespec deadline{};
            clock_gettime(c.clock, &deadline);
            const auto start = Clock::now();
            long long nanoseconds = deadline.tv_nsec + c.wait;
            deadline.tv_sec += static_cast<time_t>(nanoseconds / 1000000000LL);
            nanoseconds %= 1000000000LL;
            if (nanoseconds < 0) {
                deadline.tv_sec -= 1;
                nanoseconds += 1000000000LL;
            }
            deadline.tv_nsec = static_cast<long>(nanoseconds);
            pthread_mutex_lock(&plainMutex);
            const int result = pthread_cond_clockwait(&plainCondition, &plainMutex, c.clock, &deadline);
            pthread_mutex_unlock(&plainMutex);
            const auto waited = Clock::now() - start;
            if (!check(result == ETIMEDOUT && waited >= c.least && waited < c.most,
                       "a clock wait nobody ended did not time out at its deadline")) {
                std::fprintf(stderr, "  %s: result %d after %lld ms\n", c.what, result,
                             static_cast<long long>(std::chrono::duration_cast<milliseconds>(waited).count()));
                allHold = false;
            }
        }
        // A clock that does not exist is refused, as glibc refuses it.
        pthread_mutex_t plainMutex = PTHREAD_MUTEX_INITIALIZER;
        pthread_cond_t plainCondition = PTHREAD_COND_INITIALIZER;
        const timespec deadline{};
        pthread_mutex_lock(&plainMutex);
        const int result =
            pthread_cond_clockwait(&plainCondition, &plainMutex, static_cast<clockid_t>(12345), &deadline);
        pthread_mutex_unlock(&plainMutex);
        allHold &= check(result == EINVAL, "a wait on a clock that does not exist was not refused");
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
    // A join waits for its thread's end and hands back what the thread
    // returned.
    {
        static int answer = 0;
        pthread_t thread{};
        allHold &= check(pthread_create(
                             &thread, nullptr, [](void*) -> void* { return &answer; }, nullptr) == 0,
                         "pthread_create failed");
        void* returned = nullptr;
        allHold &= check(pthread_join(thread, &returned) == 0, "pthread_join failed");
        allHold &= check(returned == &answer, "a join did not hand back what its thread returned");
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
