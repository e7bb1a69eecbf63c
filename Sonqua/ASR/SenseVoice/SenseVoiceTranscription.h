#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sonqua {

// What SenseVoice heard: the text without the model's "<|...|>" tags, the language one of them names,
// and every tag's inner text in order.
struct SenseVoiceTranscription {
    std::string text;
    std::optional<std::string> language;
    std::vector<std::string> tags;

    bool operator==(const SenseVoiceTranscription&) const = default;

    // The tags lifted out of the detokenized text, the rest trimmed of spaces and tabs. The language is
    // the first tag naming one of the model's languages (or "nospeech"), else the first tag.
    static SenseVoiceTranscription parse(std::string_view decoded);

    // Greedy CTC over per-frame ids: blanks go, and a run of one id counts once (a blank between two
    // equal ids makes them two tokens).
    static std::vector<int> collapse(std::span<const int> frameIds);
};

} // namespace sonqua
