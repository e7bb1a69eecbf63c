#pragma once

#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// A NeuTTS model answered without what the synthesizer needs, or generated no speech.
class NeuTtsSynthesisError : public platform::Error {
public:
    enum class Case { missingOutput, noSpeechGenerated };

    // "Model output '<what>' missing or has unexpected type"; `what` names the output(s), or the
    // element type ("unexpected dataType 131104").
    static NeuTtsSynthesisError missingOutput(const std::string& what);
    // "The language model produced no speech tokens".
    static NeuTtsSynthesisError noSpeechGenerated();

    Case errorCase() const { return case_; }
    // The payload of missingOutput; empty otherwise.
    const std::string& output() const { return output_; }

private:
    NeuTtsSynthesisError(Case errorCase, const std::string& description, std::string output);

    Case case_;
    std::string output_;
};

} // namespace sonqua
