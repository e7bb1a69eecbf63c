#pragma once

#include <stdexcept>
#include <string>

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
    using Error::Error;
};

} // namespace platform
