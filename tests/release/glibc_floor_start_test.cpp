// The Linux download's terminal host starts through the glibc 2.17
// replacements (release/glibc_floor.cpp): its constructors run through the
// replacements' own runner, and the C++ runtime asks them whether the process
// may have threads. Built with the same replacements, this program checks
// what its start leaves: every constructor has run once, no destructor has
// run before main, and the C++ runtime knows a second thread is there, so
// that counted objects shared by two threads keep their count exact. Exits 0
// when all hold.
#include <atomic>
#include <ext/atomicity.h>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/plain_check.h"

namespace {

using talorvex::test::check;

int g_constructed = 0;
bool g_destroyedEarly = false;
bool g_inMain = false;

// A static object of the kind the host's code may hold: built at start, and
// its destructor registered to run at exit, not sooner.
struct Witness {
    Witness() { ++g_constructed; }
    ~Witness() {
        if (!g_inMain) {
            g_destroyedEarly = true;
        }
    }
};
Witness g_witness;

}  // namespace

int main() {
    g_inMain = true;
    bool allHold = true;
    allHold &= check(g_constructed == 1, "the static object was not built once before main");
    allHold &= check(!g_destroyedEarly, "the static object was destroyed before main");

    // Two threads, started together, copy and drop one shared object as fast
    // as they can, a thousand copies held at a time. The count is exact only
    // if its updates are atomic: a count that lost one would free the object
    // early or never.
    {
        const auto shared = std::make_shared<int>(7);
        std::atomic<int> ready = 0;
        auto churn = [&shared, &ready] {
            std::vector<std::shared_ptr<int>> copies;
            copies.reserve(1000);
            ready.fetch_add(1);
            while (ready.load() < 2) {
                std::this_thread::yield();
            }
            for (int round = 0; round < 20000; ++round) {
                for (int i = 0; i < 1000; ++i) {
                    copies.push_back(shared);
                }
                copies.clear();
            }
        };
        std::thread other(churn);
        // What the C++ runtime asks before it takes the cheaper path. The
        // race shows what a wrong answer costs, but may miss on a busy
        // machine, where the two threads seldom run at the same instant.
        allHold &= check(!__gnu_cxx::__is_single_threaded(), "the C++ runtime takes a second thread for none");
        churn();
        other.join();
        allHold &= check(shared.use_count() == 1, "a count shared by two threads lost updates");
    }
    return allHold ? 0 : 1;
}
