#pragma once

#include <cstddef>
#include <functional>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// Why an AudioStream cannot be made. It has no texts of its own: its description is the generic one
// naming the case's number.
class AudioStreamError : public platform::Error {
public:
    enum class Case { bufferTooSmall, invalidChunkSkip, invalidChunkDuration };

    explicit AudioStreamError(Case errorCase);

    Case errorCase() const { return case_; }

    friend bool operator==(const AudioStreamError& a, const AudioStreamError& b) {
        return a.case_ == b.case_;
    }

private:
    Case case_;
};

} // namespace sonqua

template <> struct std::hash<sonqua::AudioStreamError> {
    std::size_t operator()(const sonqua::AudioStreamError& error) const noexcept {
        return std::hash<sonqua::AudioStreamError::Case>()(error.errorCase());
    }
};
