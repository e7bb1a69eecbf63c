/*
 * Defines a small error whose kind decides its message, with one factory per kind so that callers
 * need not spell out the enum.
 */
#pragma once

#include "Platform/Foundation/Error.h"

namespace tamsel {

// Why the microphone could not give a caller audio.
class MicrophoneStartError : public platform::Error {
public:
    enum class Kind { alreadyRunning, unavailableInput, notRunning };

    explicit MicrophoneStartError(Kind kind);

    static MicrophoneStartError alreadyRunning() { return MicrophoneStartError(Kind::alreadyRunning); }
    static MicrophoneStartError unavailableInput() { return MicrophoneStartError(Kind::unavailableInput); }
    static MicrophoneStartError notRunning() { return MicrophoneStartError(Kind::notRunning); }

    Kind kind() const { return kind_; }
    // Comparing the kind is enough, because the message is derived from it.
    bool operator==(const MicrophoneStartError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

} // namespace tamsel
