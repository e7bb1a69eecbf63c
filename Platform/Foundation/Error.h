#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace platform {

// Base of every error the system throws. Each service derives its own error type
// with one fixed description text per case.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& description) : std::runtime_error(description) {}
    std::string description() const { return what(); }
};

// A file-system operation failed; the description carries the path and the reason.
class FileError : public Error {
public:
    explicit FileError(const std::string& description, std::error_code systemError = {})
        : Error(description), systemError_(systemError) {}

    // The system's reason when a system call failed (std::errc::no_such_file_or_directory for a
    // missing file); empty for failures of other kinds.
    const std::error_code& systemError() const { return systemError_; }

private:
    std::error_code systemError_;
};

} // namespace platform
