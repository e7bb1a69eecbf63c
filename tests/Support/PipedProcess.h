#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tamsel::testing {

// A program run by a test with a pipe on its standard input and one on its standard output, read line
// by line. The destructor closes its input and stops it.
class PipedProcess {
public:
    explicit PipedProcess(const std::vector<std::string>& command,
                          const std::vector<std::string>& environment = {});
    ~PipedProcess();
    PipedProcess(const PipedProcess&) = delete;
    PipedProcess& operator=(const PipedProcess&) = delete;

    bool started() const { return process_ > 0; }
    // Its process, for signals a test sends it; -1 when it did not start.
    pid_t processID() const { return process_; }
    // The next line it prints; empty when none comes within `patience` or it ends.
    std::string line(std::chrono::milliseconds patience = std::chrono::seconds(10));
    void writeLine(const std::string& line);
    void closeInput();
    // Its exit status once it ended; -1 when it did not end normally within a few seconds.
    int status();

private:
    pid_t process_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffer_;
};

} // namespace tamsel::testing
