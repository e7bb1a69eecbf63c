#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tamsel {

// One recognised word with its time in milliseconds from the start of its channel's audio.
struct Word {
    std::string text;
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;

    friend bool operator==(const Word&, const Word&) = default;
};

// The words' texts with one space between them.
std::string joinedText(std::span<const Word> words);

// JSON object with the keys "text", "startMs" and "endMs", all required.
void to_json(nlohmann::ordered_json& json, const Word& word);
void from_json(const nlohmann::json& json, Word& word);

} // namespace tamsel
