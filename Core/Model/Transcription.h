#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Core/Model/Word.h"

namespace tamsel {

// The result of one recognition run: its whole text and the word timings in order.
struct Transcription {
    std::string text;
    std::vector<Word> words;

    friend bool operator==(const Transcription&, const Transcription&) = default;
};

void to_json(nlohmann::ordered_json& json, const Transcription& transcription);
void from_json(const nlohmann::json& json, Transcription& transcription);

} // namespace tamsel
