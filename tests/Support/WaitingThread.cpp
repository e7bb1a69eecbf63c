#include "tests/Support/WaitingThread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

namespace tamsel::testing {
namespace {

// The number of the system call the thread sleeps in; -1 while it runs or when it cannot be read.
long sleepingIn(pid_t thread) {
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    std::string first;
    if (!(file >> first) || first == "running") {
        return -1;
    }
    try {
        return std::stol(first);
    } catch (...) {
        return -1;
    }
}

} // namespace

pid_t currentThreadID() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

bool waitUntilWaiting(const std::atomic<pid_t>& thread, std::chrono::milliseconds patience) {
    using namespace std::chrono_literals;
    // A lock taken on the way in is let go within microseconds; the wait meant lasts.
    constexpr int lastingLooks = 5;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int looks = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t id = thread.load();
        looks = id != 0 && sleepingIn(id) == SYS_futex ? looks + 1 : 0;
        if (looks == lastingLooks) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

} // namespace tamsel::testing
