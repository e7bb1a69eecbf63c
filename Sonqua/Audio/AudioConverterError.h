#pragma once

#include <exception>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// Failures of AudioConverter, one fixed description per case.
class AudioConverterError : public platform::Error {
public:
    enum class Case {
        conversionFailed,
        failedToCreateConverter,
        failedToCreateBuffer,
        failedToCreateSourceFormat
    };

    // "Audio conversion failed: " and the underlying error's description, or "Unknown error".
    static AudioConverterError conversionFailed(std::exception_ptr underlying = nullptr);
    static AudioConverterError failedToCreateConverter();
    static AudioConverterError failedToCreateBuffer();
    static AudioConverterError failedToCreateSourceFormat();

    Case errorCase() const { return case_; }
    const std::exception_ptr& underlyingError() const { return underlying_; }
    std::string errorDescription() const { return what(); }

private:
    AudioConverterError(Case errorCase, const std::string& description)
        : Error(description), case_(errorCase) {}

    Case case_;
    std::exception_ptr underlying_;
};

} // namespace sonqua
