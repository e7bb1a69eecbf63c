/*
 * Starts a child process with pipes on its standard input and output and exchanges whole lines
 * with it. Output is gathered in a buffer that outlives a call, so bytes read past one newline
 * serve the next line() call. Descriptors and the process id turn to -1 once given up, which the
 * other methods check before using them.
 */
#include "tests/Support/PipedProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "tests/Support/ProcessSpawn.h"

namespace tamsel::testing {

using namespace std::chrono_literals;

PipedProcess::PipedProcess(const std::vector<std::string>& command,
                           const std::vector<std::string>& environment) {
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
        return;
    }
    // The child's pipe ends are closed here afterwards; a write end left open in this process
    // would keep line() from ever seeing the end of the output.
    process_ =
        spawnProcess(command, {environment, {}, {{input[0], STDIN_FILENO}, {output[1], STDOUT_FILENO}}});
    ::close(input[0]);
    ::close(output[1]);
    input_ = input[1];
    output_ = output[0];
}

PipedProcess::~PipedProcess() {
    closeInput();
    if (output_ >= 0) {
        ::close(output_);
    }
    if (process_ > 0) {
        stopProcess(process_);
    }
}

// Returns the next line without its newline, or an empty string on timeout, end of output or a
// read error, so an empty line looks the same as a failure. The buffer is searched before the
// deadline is tested, so a line already received is returned even with no patience left.
std::string PipedProcess::line(std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (output_ >= 0) {
        if (const auto end = buffer_.find('\n'); end != std::string::npos) {
            std::string first = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return first;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        pollfd descriptor{output_, POLLIN, 0};
        // Waits at most 50 ms at a time, so the deadline is checked again even when the child
        // stays silent.
        if (::poll(&descriptor, 1, 50) <= 0) {
            continue;
        }
        char chunk[4096];
        const ssize_t got = ::read(output_, chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        buffer_.append(chunk, static_cast<std::size_t>(got));
    }
    return {};
}

void PipedProcess::writeLine(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t written = 0;
    while (input_ >= 0 && written < text.size()) {
        // A pipe may take just part of the text, so the loop goes on from where the last write
        // ended.
        const ssize_t count = ::write(input_, text.data() + written, text.size() - written);
        if (count <= 0) {
            return;
        }
        written += static_cast<std::size_t>(count);
    }
}

void PipedProcess::closeInput() {
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
}

// Polls for up to ten seconds and gives the exit code, or -1 if the child was ended by a signal or
// is still running. Once reaped, the id is cleared, so the destructor does not stop a process that
// no longer exists and a second call returns -1.
int PipedProcess::status() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (process_ > 0 && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(process_, &status, WNOHANG) == process_) {
            process_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(10ms);
    }
    return -1;
}

} // namespace tamsel::testing
