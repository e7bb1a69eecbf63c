#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace tamsel {

// The recognizer's prepared model folder, and why the full-precision setting's graphs could not be had
// where it asked for them (the int8 set in the folder then runs). Made from a folder alone where there is
// nothing to say.
struct SpeechCache {
    SpeechCache(std::filesystem::path preparedFolder, std::optional<std::string> whyNotFullPrecision = {})
        : folder(std::move(preparedFolder)), fullPrecisionUnavailable(std::move(whyNotFullPrecision)) {}

    std::filesystem::path folder;
    std::optional<std::string> fullPrecisionUnavailable;
};

} // namespace tamsel
