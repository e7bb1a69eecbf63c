#pragma once

#include <atomic>
#include <chrono>
#include <sys/types.h>

namespace tamsel::testing {

// The kernel's id of the calling thread.
pid_t currentThreadID();

// Waits until the thread, once it has stored its id, sleeps in a futex wait (a mutex, a condition
// variable, a future) and is still there a little later. A test that set a thread going on one call
// into code that takes no other lock on its way learns so that the call waits where the test means it
// to, say for another call to end; false when `patience` runs out first.
bool waitUntilWaiting(const std::atomic<pid_t>& thread,
                      std::chrono::milliseconds patience = std::chrono::seconds(60));

} // namespace tamsel::testing
