#pragma once

#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// A tokenizer.json without the fields the NeuTTS tokenizer needs.
class NeuTtsTokenizerError : public platform::Error {
public:
    // "Malformed tokenizer.json: <message>".
    static NeuTtsTokenizerError malformedTokenizerJson(const std::string& message);

    const std::string& message() const { return message_; }

private:
    explicit NeuTtsTokenizerError(std::string message);

    std::string message_;
};

} // namespace sonqua
