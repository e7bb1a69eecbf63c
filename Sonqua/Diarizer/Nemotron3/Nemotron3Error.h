#pragma once

#include <string>
#include <string_view>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The Nemotron 3 diarizer's error: every case carries a message, and its description is the case's
// fixed prefix followed by that message.
class Nemotron3Error : public platform::Error {
public:
    enum class Case { modelLoadFailed, inferenceFailed, invalidState };

    static Nemotron3Error modelLoadFailed(std::string message);
    static Nemotron3Error inferenceFailed(std::string message);
    static Nemotron3Error invalidState(std::string message);

    Case errorCase() const { return case_; }
    const std::string& message() const { return message_; }

    friend bool operator==(const Nemotron3Error& a, const Nemotron3Error& b) {
        return a.case_ == b.case_ && a.message_ == b.message_;
    }

private:
    Nemotron3Error(Case errorCase, std::string_view prefix, std::string message)
        : Error(std::string(prefix) + message), case_(errorCase), message_(std::move(message)) {}

    Case case_;
    std::string message_;
};

} // namespace sonqua
