/*
 * Forks the running test, lets the child run the work, and judges how the child ended from its
 * wait status.
 */
#include "tests/Support/KilledProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <gtest/gtest.h>

namespace tamsel::testing {

void runUntilKilled(const std::function<void(const std::function<void()>& die)>& work) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        // An exception stops here, so the child never unwinds back into its copy of the test
        // runner.
        try {
            work([] { ::kill(::getpid(), SIGKILL); });
        } catch (...) {
        }
        // The work threw or returned without dying.
        ::_exit(1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed";
}

} // namespace tamsel::testing
