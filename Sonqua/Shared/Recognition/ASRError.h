#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The offline recognizer's error. Each case has one fixed message; processingFailed carries
// the detail of an inference or decoding failure.
class ASRError : public platform::Error {
public:
    enum class Case {
        processingFailed,
        unsupportedPlatform,
        streamingConversionFailed,
        fileAccessFailed,
        encoderInstantiationFailed,
        notInitialized,
        invalidAudioData,
        modelLoadFailed,
        modelCompilationFailed,
    };

    static ASRError processingFailed(std::string message);
    static ASRError unsupportedPlatform(std::string message);
    static ASRError streamingConversionFailed(std::exception_ptr underlying);
    static ASRError fileAccessFailed(std::filesystem::path file, std::exception_ptr underlying);
    static ASRError encoderInstantiationFailed(std::string message);
    static ASRError notInitialized();
    static ASRError invalidAudioData();
    static ASRError modelLoadFailed();
    static ASRError modelCompilationFailed();

    Case errorCase() const { return case_; }
    // The message a case carries; empty for the cases without one.
    const std::string& message() const { return message_; }
    const std::exception_ptr& underlyingError() const { return underlying_; }
    const std::optional<std::filesystem::path>& file() const { return file_; }
    std::string errorDescription() const { return what(); }

private:
    ASRError(Case errorCase, const std::string& description) : Error(description), case_(errorCase) {}

    Case case_;
    std::string message_;
    std::exception_ptr underlying_;
    std::optional<std::filesystem::path> file_;
};

} // namespace sonqua
