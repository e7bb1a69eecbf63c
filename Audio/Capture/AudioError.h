#pragma once

#include <string>
#include <utility>

#include "Platform/Foundation/Error.h"

namespace tamsel {

// An error with a domain and an integer code, the form in which the resampler and the WAV
// operations report their failures; callers match on domain and code, users see the description.
class AudioError : public platform::Error {
public:
    AudioError(std::string domain, int code, const std::string& description)
        : platform::Error(description), domain_(std::move(domain)), code_(code) {}

    const std::string& domain() const { return domain_; }
    int code() const { return code_; }

private:
    std::string domain_;
    int code_;
};

} // namespace tamsel
