#pragma once

#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// A step of the RNN-transducer decoder got a model output without a feature it reads.
class RnntDecoderError : public platform::Error {
public:
    // "RNNT decoder missing expected output: " and the output's name.
    static RnntDecoderError missingOutput(std::string name);

    const std::string& outputName() const { return outputName_; }

private:
    RnntDecoderError(std::string name);

    std::string outputName_;
};

} // namespace sonqua
