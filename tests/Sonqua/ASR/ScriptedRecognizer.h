#pragma once

// A recognizer over the scripted TDT model set, for the recognizer's tests.

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "Sonqua/ASR/Decoding/TdtDecoderState.h"
#include "Sonqua/ASR/Manager/AsrManager.h"
#include "Sonqua/Shared/ASRConstants.h"
#include "Sonqua/Shared/Recognition/ASRResult.h"
#include "Sonqua/Shared/Recognition/PieceText.h"
#include "tests/Support/ScriptedTdtAsrModels.h"
#include "tests/Support/ScriptedTdtModels.h"
#include "tests/Support/ScriptedTdtSignal.h"

namespace tamsel::testing {

// Pieces of the scripts: word starts, continuations, punctuation, other scripts, two ids of the
// English blocklist, and a text for the blank of the 8192-piece versions.
inline sonqua::Vocabulary scriptedVocabulary() {
    return {
        {1, "\u2581hel"},   {2, "lo"}, {3, "\u2581world"},   {4, "."},          {5, "\u2581the"},
        {6, "\u2581cat"},   {7, ","},  {8, "\u2581bonjour"}, {9, "\u2581мир"},  {10, "\u2581le"},
        {11, "\u2581chat"}, {12, "?"}, {506, "\u2581and"},   {575, "\u2581of"}, {8192, "<blank>"},
    };
}

struct ScriptedRecognizer {
    static constexpr std::size_t windowSamples = 240000;

    explicit ScriptedRecognizer(sonqua::AsrModelVersion version = sonqua::AsrModelVersion::ultra,
                                ScriptedTdtModels::Options options = {},
                                sonqua::ASRConfig config = sonqua::ASRConfig::defaultConfig())
        : models(scriptedTdtOptions(version, std::move(options))),
          manager(std::move(config), asrModels(models, version, scriptedVocabulary())),
          state(sonqua::TdtDecoderState::make(static_cast<std::size_t>(version.decoderLayers()))) {}

    // One pass over `signal` padded with zeros to one window, as a single-window transcription
    // makes it: the signal's length is the real audio, and the window is the last.
    sonqua::AsrManager::InferenceResult decode(const ScriptedTdtSignal& signal,
                                               sonqua::TdtDecodingOptions options = {.isLastChunk = true}) {
        std::vector<float> window = signal.samples();
        const auto length = static_cast<std::int64_t>(window.size());
        if (window.size() < windowSamples)
            window.resize(windowSamples, 0.0f);
        return manager.executeMLInferenceWithTimings(window, length, std::nullopt, state, options);
    }

    // Text, confidence and token timings of a pass, assembled as a single-window transcription
    // assembles them.
    sonqua::ASRResult result(const sonqua::TdtHypothesis& hypothesis) const {
        sonqua::ASRResult result;
        result.text = manager.convertTokensToText(hypothesis.ySequence);
        result.tokenTimings =
            manager.createTokenTimings(hypothesis.ySequence, hypothesis.timestamps,
                                       hypothesis.tokenConfidences, hypothesis.tokenDurations);
        result.confidence = manager.calculateConfidence(
            hypothesis.ySequence.size(), sonqua::PieceText::trimmingSpaces(result.text).empty(),
            hypothesis.tokenConfidences);
        return result;
    }

    ScriptedTdtModels models;
    sonqua::AsrManager manager;
    sonqua::TdtDecoderState state;
};

} // namespace tamsel::testing
