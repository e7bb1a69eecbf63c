#pragma once

#include <cstdint>
#include <exception>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// Failures of AudioConverter, one fixed description per case.
class AudioConverterError : public platform::Error {
public:
    enum class Case {
        conversionFailed,
        sampleBufferCopyFailed,
        failedToCreateConverter,
        failedToCreateBuffer,
        sampleBufferFormatMissing,
        failedToCreateSourceFormat
    };

    // "Audio conversion failed: " and the underlying error's description, or "Unknown error".
    static AudioConverterError conversionFailed(std::exception_ptr underlying = nullptr);
    // "Failed to copy samples from CMSampleBuffer (status: <status>)".
    static AudioConverterError sampleBufferCopyFailed(std::int32_t status);
    static AudioConverterError failedToCreateConverter();
    static AudioConverterError failedToCreateBuffer();
    static AudioConverterError sampleBufferFormatMissing();
    static AudioConverterError failedToCreateSourceFormat();

    Case errorCase() const { return case_; }
    const std::exception_ptr& underlyingError() const { return underlying_; }
    // The sample buffer's copy status of sampleBufferCopyFailed, 0 for the other cases.
    std::int32_t status() const { return status_; }
    std::string errorDescription() const { return what(); }

private:
    AudioConverterError(Case errorCase, const std::string& description)
        : Error(description), case_(errorCase) {}

    Case case_;
    std::exception_ptr underlying_;
    std::int32_t status_ = 0;
};

} // namespace sonqua
