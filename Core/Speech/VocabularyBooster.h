#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Core/Model/VocabularyEntry.h"
#include "Platform/Foundation/Error.h"
#include "Sonqua/Shared/Recognition/ASRResult.h"
#include "Sonqua/Vocabulary/CtcModels.h"
#include "Sonqua/Vocabulary/VocabularyRescorer.h"

namespace tamsel {

// A CTC model's inputs or outputs are not those the booster feeds and reads.
class VocabularyBoosterError : public platform::Error {
public:
    static VocabularyBoosterError unexpectedModel();

private:
    using platform::Error::Error;
};

// Lets the user's vocabulary replace recognized words where a separate CTC model hears the term
// better: runs the CTC pair over the audio in overlapping 15 s windows, merges them into one matrix
// of frame log-probabilities and hands that to the constrained-CTC rescorer with fixed thresholds.
// An immutable value; the speech engine builds a new one when the entries or the models change.
class VocabularyBooster {
public:
    using Matrix = std::vector<std::vector<float>>;

    // Frames in time order, each the natural-log probabilities of the CTC classes.
    struct LogProbs {
        Matrix frames;
        // Seconds per frame; 0 with no frames.
        double frameDuration = 0;
        friend bool operator==(const LogProbs&, const LogProbs&) = default;
    };

    static constexpr int sampleRate = 16000;
    static constexpr std::size_t windowSamples = 240000;
    static constexpr std::size_t hopSamples = 208000;
    static constexpr std::size_t overlapSamples = 32000;
    // The context-biasing weight and least similarity of every rescore.
    static constexpr float cbw = 4.5f;
    static constexpr float minSimilarity = 0.85f;

    // Turns the entries into rescoring terms with the tokenizer of the models' folder and builds the
    // rescorer. Throws the tokenizer's and the rescorer's errors.
    VocabularyBooster(const std::vector<VocabularyEntry>& entries, sonqua::CtcModels models);

    // The rescored text when the rescorer replaced something; nothing when there is nothing to
    // rescore or nothing changed. Throws VocabularyBoosterError and the models' errors.
    std::optional<std::string> rescore(const std::string& text,
                                       const std::vector<sonqua::TokenTiming>& tokenTimings,
                                       std::span<const float> samples) const;
    // The same over the matrix logProbs() made of the samples beforehand, so that the CTC pass can run
    // while the recognizer decodes them.
    std::optional<std::string> rescoreWith(const std::string& text,
                                           const std::vector<sonqua::TokenTiming>& tokenTimings,
                                           const LogProbs& matrix) const;

    // The whole audio as one matrix: windows every 13 s, the 2 s each shares with the one before
    // merged frame by frame.
    LogProbs logProbs(std::span<const float> samples) const;
    // One window of at most 15 s through both models.
    LogProbs windowLogProbs(std::span<const float> window) const;

    // ln((e^a + e^b) / 2), negative infinity when both are.
    static float logMeanExp(float a, float b);

    const sonqua::CtcModels& models() const { return models_; }
    const sonqua::VocabularyRescorer& rescorer() const { return rescorer_; }

private:
    sonqua::CtcModels models_;
    sonqua::VocabularyRescorer rescorer_;
};

} // namespace tamsel
