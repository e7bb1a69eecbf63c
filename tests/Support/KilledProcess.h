#pragma once

#include <functional>

namespace tamsel::testing {

// Runs `work` in a child process that is killed (SIGKILL) where the work calls `die`, as
// a crashed app is: nothing it opened is closed, flushed or checkpointed. Returns once
// the child is gone; fails the test when the work threw or never called `die`.
void runUntilKilled(const std::function<void(const std::function<void()>& die)>& work);

} // namespace tamsel::testing
