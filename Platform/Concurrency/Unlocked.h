#pragma once

#include <utility>

namespace platform {

// Runs `body` with `lock` released, for a wait that must not hold it (another service, the disk), and
// takes the lock back however the body ends. State read before the call must be read again after it.
template <typename Lock, typename Body> decltype(auto) unlocked(Lock& lock, Body&& body) {
    lock.unlock();
    struct Relock {
        Lock& lock;
        ~Relock() { lock.lock(); }
    } relock{lock};
    return std::forward<Body>(body)();
}

} // namespace platform
