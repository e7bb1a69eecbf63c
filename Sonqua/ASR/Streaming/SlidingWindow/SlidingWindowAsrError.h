#pragma once

#include <exception>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Sonqua/Audio/AudioSource.h"

namespace sonqua {

// The sliding-window recognizer's and the session registry's error. The cases with an underlying
// error carry it and append its description to their own.
class SlidingWindowAsrError : public platform::Error {
public:
    enum class Case {
        streamAlreadyExists,
        audioBufferProcessingFailed,
        audioConversionFailed,
        modelProcessingFailed,
        invalidConfiguration,
        modelsNotLoaded,
        bufferOverflow,
    };

    // "A stream already exists for source: microphone".
    static SlidingWindowAsrError streamAlreadyExists(AudioSource source);
    static SlidingWindowAsrError audioBufferProcessingFailed(std::exception_ptr underlying);
    static SlidingWindowAsrError audioConversionFailed(std::exception_ptr underlying);
    static SlidingWindowAsrError modelProcessingFailed(std::exception_ptr underlying);
    // "Invalid configuration: " + the message.
    static SlidingWindowAsrError invalidConfiguration(std::string message);
    static SlidingWindowAsrError modelsNotLoaded();
    static SlidingWindowAsrError bufferOverflow();

    Case errorCase() const { return case_; }
    AudioSource source() const { return source_; }
    const std::exception_ptr& underlyingError() const { return underlying_; }
    const std::string& message() const { return message_; }

private:
    SlidingWindowAsrError(Case errorCase, const std::string& description)
        : Error(description), case_(errorCase) {}

    Case case_;
    AudioSource source_ = AudioSource::microphone;
    std::exception_ptr underlying_;
    std::string message_;
};

} // namespace sonqua
