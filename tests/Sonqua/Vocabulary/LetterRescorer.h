#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Sonqua/Shared/Recognition/ASRResult.h"
#include "Sonqua/Vocabulary/CtcKeywordSpotter.h"
#include "Sonqua/Vocabulary/CtcModels.h"
#include "Sonqua/Vocabulary/VocabularyRescorer.h"
#include "Sonqua/Vocabulary/VocabularyRescorerConfig.h"
#include "tests/Sonqua/Vocabulary/SampleTokenizer.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// A tokenizer of single letters for rescorer tests: "▁" is id 0, "a" … "z" ids 1 … 26, "<unk>"
// id 27, and the CTC blank is 28, so any word's tokens can be laid out in a matrix by hand.
struct LetterTokens {
    static constexpr int boundary = 0;
    static constexpr int unknown = 27;
    static constexpr int blank = 28;
    static constexpr int classes = 29;

    static nlohmann::json tokenizerJSON() {
        nlohmann::json vocab = {{"\u2581", boundary}, {"<unk>", unknown}};
        for (char letter = 'a'; letter <= 'z'; ++letter) {
            vocab[std::string(1, letter)] = letter - 'a' + 1;
        }
        return {{"version", "1.0"},
                {"added_tokens", nlohmann::json::array()},
                {"model", {{"type", "BPE"}, {"vocab", vocab}, {"merges", nlohmann::json::array()}}}};
    }

    // "▁" before each word, then its letters; the text is lower-cased letters and spaces.
    static std::vector<int> of(std::string_view text) {
        std::vector<int> ids;
        bool wordStart = true;
        for (const char c : text) {
            if (c == ' ') {
                wordStart = true;
                continue;
            }
            if (wordStart) {
                ids.push_back(boundary);
                wordStart = false;
            }
            const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            ids.push_back(lower >= 'a' && lower <= 'z' ? lower - 'a' + 1 : unknown);
        }
        return ids;
    }
};

// Frames of CTC log-probabilities: every row favours one class with probability 0.9, the others
// far below the spotter's thresholds.
inline sonqua::CtcKeywordSpotter::Matrix favouringMatrix(const std::vector<int>& favouredClasses) {
    const float favoured = std::log(0.9f);
    const float other = -20.0f;
    sonqua::CtcKeywordSpotter::Matrix rows;
    for (const int id : favouredClasses) {
        std::vector<float> row(LetterTokens::classes, other);
        row[static_cast<std::size_t>(id)] = favoured;
        rows.push_back(std::move(row));
    }
    return rows;
}

// One token per word, with the word-boundary mark, at the given times.
struct TimedWord {
    std::string word;
    double start = 0;
    double end = 0;
};

inline std::vector<sonqua::TokenTiming> tokenTimingsOf(const std::vector<TimedWord>& words) {
    std::vector<sonqua::TokenTiming> timings;
    for (const TimedWord& word : words) {
        sonqua::TokenTiming timing;
        timing.token = "\u2581" + word.word;
        timing.startTime = word.start;
        timing.endTime = word.end;
        timings.push_back(timing);
    }
    return timings;
}

inline sonqua::VocabularyRescorerConfig rescorerConfig(bool adaptive, bool spotterRescue) {
    return sonqua::VocabularyRescorerConfig(adaptive, 3, 1, 2.0f, 0.0f, 0.0f, spotterRescue);
}

// Rescorers over the letter tokenizer, written to a temporary CTC model folder, and a spotter
// without models (the rescorer only searches matrices).
class LetterRescorerFactory {
public:
    LetterRescorerFactory() { writeTokenizer(directory_.path(), LetterTokens::tokenizerJSON()); }

    const std::filesystem::path& folder() const { return directory_.path(); }

    static sonqua::CtcKeywordSpotter matrixSpotter() {
        return sonqua::CtcKeywordSpotter(
            sonqua::CtcModels{.melSpectrogram = nullptr,
                              .encoder = nullptr,
                              .configuration = sonqua::CtcModels::defaultConfiguration(),
                              .vocabulary = {},
                              .variant = sonqua::CtcModelVariant::ctc110m},
            LetterTokens::blank);
    }

    sonqua::VocabularyRescorer
    make(sonqua::CustomVocabularyContext vocabulary,
         std::optional<sonqua::VocabularyRescorerConfig> config = std::nullopt) const {
        return sonqua::VocabularyRescorer::create(matrixSpotter(), std::move(vocabulary),
                                                  config.value_or(rescorerConfig(true, false)),
                                                  directory_.path());
    }

private:
    TemporaryDirectory directory_;
};

} // namespace tamsel::testing

namespace tamsel::testing {

// A transcript of words 0.48 s apart, 12 frames of 0.04 s each, and a matrix that favours the
// blank everywhere except where tokens are given to favour from a word on (one frame each, from
// the word's second frame, running on into the next words when there are more than 11).
struct RescoringScene {
    static constexpr int framesPerWord = 12;
    static constexpr double frameDuration = 0.04;

    std::string transcript;
    std::vector<sonqua::TokenTiming> tokenTimings;
    sonqua::CtcKeywordSpotter::Matrix logProbs;

    static RescoringScene of(const std::string& transcript,
                             const std::vector<std::pair<int, std::vector<int>>>& favouredTokens = {}) {
        RescoringScene scene;
        scene.transcript = transcript;
        std::vector<TimedWord> words;
        std::size_t start = 0;
        while (start < transcript.size()) {
            const std::size_t end = std::min(transcript.find(' ', start), transcript.size());
            if (end > start) {
                const double begin = static_cast<double>(words.size()) * framesPerWord * frameDuration;
                words.push_back(
                    {transcript.substr(start, end - start), begin, begin + framesPerWord * frameDuration});
            }
            start = end + 1;
        }
        scene.tokenTimings = tokenTimingsOf(words);
        std::vector<int> classes(words.size() * framesPerWord, LetterTokens::blank);
        for (const auto& [word, tokens] : favouredTokens) {
            for (std::size_t i = 0; i < tokens.size(); ++i) {
                classes.at(static_cast<std::size_t>(word * framesPerWord) + 1 + i) = tokens[i];
            }
        }
        scene.logProbs = favouringMatrix(classes);
        return scene;
    }

    // The tokens with `gap` blanks after each, to stretch a detection over several words.
    static std::vector<int> stretched(const std::vector<int>& tokens, int gap) {
        std::vector<int> frames;
        for (const int token : tokens) {
            frames.push_back(token);
            frames.insert(frames.end(), static_cast<std::size_t>(gap), LetterTokens::blank);
        }
        return frames;
    }
};

} // namespace tamsel::testing
