/*
 * Groups timed token pieces into words and converts a word to and from JSON. buildWordTimings
 * keeps one open word, moves its end time as pieces join it, and emits it when another word start
 * arrives or the input ends.
 */
#include "Sonqua/Shared/Recognition/WordTiming.h"

#include <nlohmann/json.hpp>

#include "Sonqua/Shared/JSONFields.h"
#include "Sonqua/Shared/Recognition/PieceText.h"

namespace sonqua {

std::vector<WordTiming> buildWordTimings(std::span<const TokenTiming> tokenTimings) {
    std::vector<WordTiming> words;
    WordTiming current;
    const auto emit = [&] {
        const std::string_view trimmed = PieceText::trimmingSpaces(current.word);
        if (!trimmed.empty()) {
            words.push_back({std::string(trimmed), current.startTime, current.endTime});
        }
    };
    for (const TokenTiming& piece : tokenTimings) {
        if (piece.token.empty() || piece.token == "<blank>" || piece.token == "<pad>") {
            continue;
        }
        if (auto rest = PieceText::afterWordStart(piece.token)) {
            emit();
            current = {std::string(*rest), piece.startTime, piece.endTime};
        } else if (!current.word.empty()) {
            // Untrimmed on purpose: a word of spaces still takes the piece.
            current.word += piece.token;
            current.endTime = piece.endTime;
        } else {
            // Reached when no text is open, as after a lone boundary mark. The word then takes
            // this piece's start time, not the mark's.
            current = {piece.token, piece.startTime, piece.endTime};
        }
    }
    // The last word has no following word start to emit it.
    emit();
    return words;
}

void to_json(nlohmann::ordered_json& json, const WordTiming& timing) {
    json = nlohmann::ordered_json{
        {"word", timing.word}, {"startTime", timing.startTime}, {"endTime", timing.endTime}};
}

void from_json(const nlohmann::ordered_json& json, WordTiming& timing) {
    // Filled separately so that a field that throws leaves `timing` unchanged.
    WordTiming decoded;
    decoded.word = JSONFields::required<std::string>(json, "word");
    decoded.startTime = JSONFields::required<double>(json, "startTime");
    decoded.endTime = JSONFields::required<double>(json, "endTime");
    timing = std::move(decoded);
}

} // namespace sonqua
