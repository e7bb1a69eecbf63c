#pragma once

#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Sonqua/Shared/Recognition/ASRResult.h"

namespace sonqua {

// One word with its place in the audio, in seconds.
struct WordTiming {
    std::string word;
    double startTime = 0;
    double endTime = 0;

    friend bool operator==(const WordTiming&, const WordTiming&) = default;
};

// Joins pieces into words: a piece starting with the word-boundary mark or a space starts a
// word, any other piece (punctuation included) extends the current one. Empty, "<blank>" and
// "<pad>" pieces are skipped; words are trimmed of spaces and tabs and empty ones dropped.
std::vector<WordTiming> buildWordTimings(std::span<const TokenTiming> tokenTimings);

void to_json(nlohmann::ordered_json& json, const WordTiming& timing);
void from_json(const nlohmann::ordered_json& json, WordTiming& timing);

} // namespace sonqua
