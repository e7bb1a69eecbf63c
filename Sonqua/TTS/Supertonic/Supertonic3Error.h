#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The Supertonic-3 engine's error: a fixed description per case (what()), and the case with its values
// written as code would show them (textualForm()), which is what an error embedding this one carries.
class Supertonic3Error : public platform::Error {
public:
    enum class Case {
        modelFileNotFound,
        corruptedModel,
        downloadFailed,
        unsupportedLanguage,
        voiceStyleLoadFailed,
        voiceStyleShapeMismatch,
        unicodeIndexerLoadFailed,
        configLoadFailed,
        textTooLong,
        inferenceFailed,
        invalidTensorShape,
        notInitialized,
        emptyText,
    };
    using enum Case;

    static Supertonic3Error modelFileNotFoundError(const std::string& fileName);
    static Supertonic3Error corruptedModelError(const std::string& fileName, const std::string& underlying);
    static Supertonic3Error downloadFailedError(const std::string& text);
    static Supertonic3Error unsupportedLanguageError(const std::string& code);
    static Supertonic3Error voiceStyleLoadFailedError(const std::string& path, const std::string& underlying);
    static Supertonic3Error voiceStyleShapeMismatchError(const std::string& component,
                                                         const std::vector<std::int64_t>& expected,
                                                         const std::vector<std::int64_t>& got);
    static Supertonic3Error unicodeIndexerLoadFailedError(const std::string& text);
    static Supertonic3Error configLoadFailedError(const std::string& text);
    static Supertonic3Error textTooLongError(std::int64_t charCount, std::int64_t maxLength);
    static Supertonic3Error inferenceFailedError(const std::string& stage, const std::string& underlying);
    static Supertonic3Error invalidTensorShapeError(const std::string& stage, const std::string& expected,
                                                    const std::string& got);
    static Supertonic3Error notInitializedError();
    static Supertonic3Error emptyTextError();

    Case errorCase() const { return case_; }
    // For example `invalidTensorShape(stage: "makeFloat32", expected: "128 (shape [1, 128])", got: "127")`.
    const std::string& textualForm() const { return textualForm_; }

    // How an error is embedded in another's text: this engine's errors by their textual form, any
    // other by its description.
    static std::string textualForm(const std::exception& error);
    // "[1, 50, 256]".
    static std::string listText(const std::vector<std::int64_t>& values);

private:
    Supertonic3Error(Case errorCase, const std::string& description, std::string textualForm)
        : Error(description), case_(errorCase), textualForm_(std::move(textualForm)) {}

    Case case_;
    std::string textualForm_;
};

} // namespace sonqua
