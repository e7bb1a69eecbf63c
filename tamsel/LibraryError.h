#pragma once

#include <string>

#include "Platform/Foundation/Error.h"

namespace tamsel::cli {

// A request the library refuses; the description is the whole message for the user.
class LibraryError : public platform::Error {
public:
    enum class Case {
        // The request itself is wrong: no usable words, a bad range or offset.
        usage,
        // The requested meeting does not exist.
        notFound,
    };
    using enum Case;

    LibraryError(Case value, const std::string& message) : platform::Error(message), value_(value) {}

    Case value() const { return value_; }

private:
    Case value_;
};

} // namespace tamsel::cli
