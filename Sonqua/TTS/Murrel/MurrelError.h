/*
 * Declares an error that is created through static factories, as its constructor is private. The
 * base class holds the text, which errorDescription() reads back through what(), while the case
 * lets a handler branch without parsing it. File names and frame counts survive only inside that
 * text.
 */
#pragma once

#include <cstdint>
#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The one error of the Murrel engine; each case has one fixed description with its payload written in.
class MurrelError : public platform::Error {
public:
    enum class Case {
        downloadFailed,
        modelFileNotFound,
        corruptedModel,
        phonemizationFailed,
        inputProcessingFailed,
        durationOverflow,
        predictionFailed,
        notInitialized,
    };

    static MurrelError downloadFailed(std::string message);
    static MurrelError modelFileNotFound(std::string fileName);
    static MurrelError corruptedModel(std::string fileName, std::string underlying);
    static MurrelError phonemizationFailed(std::string message);
    static MurrelError inputProcessingFailed(std::string message);
    static MurrelError durationOverflow(std::int64_t frames, std::int64_t maxFrames);
    static MurrelError predictionFailed(std::string message);
    static MurrelError notInitialized();

    Case errorCase() const { return case_; }
    std::string errorDescription() const { return what(); }

private:
    // Not explicit, because the factories return a braced case and text, which an explicit
    // constructor would refuse.
    MurrelError(Case errorCase, const std::string& description) : Error(description), case_(errorCase) {}

    Case case_;
};

} // namespace sonqua
