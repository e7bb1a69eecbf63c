#pragma once

#include <string>

#include "Platform/Foundation/Error.h"

namespace platform {

// Failures of the sample-rate converter, one case each.
class SampleRateConverterError : public Error {
public:
    enum class Case {
        // A rate the converter cannot work with.
        unsupportedRate,
        // The output of one call would not fit in memory or in a 32-bit frame count.
        outputTooLarge,
        // The converter library reported an error; the description carries its text.
        conversionFailed,
        // The converter neither took input nor produced output.
        stalled,
    };

    SampleRateConverterError(Case errorCase, const std::string& description)
        : Error(description), case_(errorCase) {}

    Case errorCase() const { return case_; }

private:
    Case case_;
};

} // namespace platform
