/*
 * Lets a caller tell failures apart by case while still getting one readable text. The constructor
 * is private, so an error is made through a factory, which keeps case and prefix matched.
 */
#pragma once

#include <string>
#include <utility>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The Cohere recognizer's error: a fixed prefix per case, then the message it carries.
class CohereAsrError : public platform::Error {
public:
    enum class Case { modelNotFound, encodingFailed, decodingFailed, invalidInput, generationFailed };

    static CohereAsrError modelNotFound(std::string message);
    static CohereAsrError encodingFailed(std::string message);
    static CohereAsrError decodingFailed(std::string message);
    static CohereAsrError invalidInput(std::string message);
    static CohereAsrError generationFailed(std::string message);

    Case errorCase() const { return case_; }
    const std::string& message() const { return message_; }
    std::string errorDescription() const { return what(); }

private:
    // The base is initialised first, so the joined text is built while message is still intact;
    // only then is message moved into message_.
    CohereAsrError(Case errorCase, const std::string& prefix, std::string message)
        : Error(prefix + message), case_(errorCase), message_(std::move(message)) {}

    Case case_;
    std::string message_;
};

} // namespace sonqua
