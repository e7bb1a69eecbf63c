#pragma once

#include <string>

#include "Platform/Foundation/Error.h"

namespace tamsel {

// The speech engine's error.
class SpeechEngineError : public platform::Error {
public:
    // No recognizer and no injected inference when a request ran.
    static SpeechEngineError notReady();

private:
    explicit SpeechEngineError(const std::string& description) : platform::Error(description) {}
};

} // namespace tamsel
