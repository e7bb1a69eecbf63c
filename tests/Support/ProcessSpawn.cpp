/*
 * Starts child programs with posix_spawnp, then waits for, polls or ends them by pid. runToSuccess
 * builds on spawnProcess, and the shell and Python probes build on runToSuccess, so a program that
 * cannot start and one that fails both read as false. A pid that spawnProcess returns is the
 * caller's to reap, which stopProcess does.
 */
#include "tests/Support/ProcessSpawn.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/Support/ChildProcess.h"

namespace tamsel::testing {

pid_t spawnProcess(const std::vector<std::string>& arguments, const SpawnOptions& options) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // A variable given replaces the test's own: were both in the block, a shell or Python child would take
    // the test's (the last), and a script meant for a private display or bus would reach the test's.
    std::vector<std::string> variables = environmentWith(environmentChanges(options.environment));
    std::vector<char*> envp;
    for (auto& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!options.errorLog.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.errorLog.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
    }
    // The actions run in the child in the order added, so a pair whose target is 1 or 2 replaces
    // the redirection made above.
    for (const auto& [from, to] : options.descriptors) {
        posix_spawn_file_actions_adddup2(&actions, from, to);
    }
    pid_t child = -1;
    const int result = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? child : -1;
}

bool runToSuccess(const std::vector<std::string>& arguments, const SpawnOptions& options) {
    const pid_t child = spawnProcess(arguments, options);
    if (child < 0) {
        return false;
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        return false;
    }
    // A child ended by a signal has no exit status and counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool programInstalled(const std::string& program) {
    // The name travels as $1, with "installed" filling $0, so the shell never parses it as code.
    return runToSuccess({"sh", "-c", "command -v \"$1\" >/dev/null", "installed", program});
}

bool pythonRuns(const std::string& statement) {
    // The error log is /dev/null, which keeps a failed import's traceback out of the test output.
    return runToSuccess({"/usr/bin/python3", "-c", statement}, {{}, "/dev/null", {}});
}

bool processRunning(pid_t process) {
    if (process <= 0) {
        return false;
    }
    siginfo_t info{};
    // While the child runs, WNOHANG makes waitid return 0 and leave si_pid at 0. WNOWAIT leaves an
    // ended child waitable.
    return ::waitid(P_PID, static_cast<id_t>(process), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

void stopProcess(pid_t process, std::chrono::milliseconds patience) {
    if (process <= 0) {
        return;
    }
    ::kill(process, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    // Only a child still running gives 0; its pid, now reaped, or -1 for one reaped earlier ends
    // the loop.
    while (::waitpid(process, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(process, SIGKILL);
            ::waitpid(process, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace tamsel::testing
