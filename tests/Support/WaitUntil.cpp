/*
 * Repeats a check, sleeping in between, until it holds or time is up.
 */
#include "tests/Support/WaitUntil.h"

#include <thread>

namespace tamsel::testing {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience,
               std::chrono::milliseconds poll) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        // Tested only after done() has failed, so even zero patience checks once.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(poll);
    }
    return true;
}

} // namespace tamsel::testing
