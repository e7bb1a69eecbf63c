#pragma once

// Scripted recordings for the long-audio tests: sentences of known pieces at known frames, and a
// recognizer over the scripted TDT model set to decode them.

#include <cstdint>
#include <memory>
#include <vector>

#include "Sonqua/ASR/LongAudio/ChunkProcessor.h"
#include "Sonqua/ASR/LongAudio/DecodedToken.h"
#include "Sonqua/ASR/Manager/AsrManager.h"
#include "Sonqua/Audio/ArrayAudioSampleSource.h"
#include "tests/Sonqua/ASR/LongAudio/TokenLists.h"
#include "tests/Support/ScriptedTdtAsrModels.h"
#include "tests/Support/ScriptedTdtModels.h"
#include "tests/Support/ScriptedTdtSignal.h"

namespace tamsel::testing {

inline constexpr std::int64_t framesPerSecond = 16000 / 1280;

inline sonqua::Vocabulary longAudioVocabulary() {
    return {{1, "\u2581the"},  {2, "\u2581quick"}, {3, "\u2581brown"}, {4, "\u2581fox"},
            {5, "\u2581jump"}, {6, "s"},           {7, "\u2581over"},  {8, "\u2581lazy"},
            {9, "\u2581dog"},  {10, "."},          {11, "\u2581and"},  {12, "\u2581then"},
            {13, "\u2581it"},  {14, "\u2581ran"},  {15, "\u2581away"}, {16, "\u2581The"}};
}

// Tokens at known frames, written into a signal the scripted models decode back exactly.
struct LongAudioScript {
    std::int64_t sampleCount = 0;
    std::vector<sonqua::DecodedToken> tokens;

    // "The quick brown fox jumps over the lazy dog. and then it ran away." again and again, a piece
    // every `spacing` frames and a pause of `pause` frames after each sentence, until `seconds` minus
    // a second of silence at the end.
    static LongAudioScript sentences(std::int64_t seconds, std::int64_t spacing = 3,
                                     std::int64_t pause = 12) {
        const std::vector<std::vector<int>> sentences{{16, 2, 3, 4, 5, 6, 7, 1, 8, 9, 10},
                                                      {11, 12, 13, 14, 15, 10}};
        LongAudioScript script;
        script.sampleCount = seconds * 16000;
        const std::int64_t lastFrame = (seconds - 1) * framesPerSecond;
        std::int64_t frame = 5;
        for (std::size_t s = 0;; ++s) {
            const auto& sentence = sentences[s % sentences.size()];
            if (frame + spacing * static_cast<std::int64_t>(sentence.size()) > lastFrame)
                break;
            for (int id : sentence) {
                script.tokens.push_back({id, frame, 0.9f, 1});
                frame += spacing;
            }
            frame += pause;
        }
        return script;
    }

    ScriptedTdtSignal signal() const {
        ScriptedTdtSignal signal(static_cast<std::size_t>(sampleCount));
        for (const auto& token : tokens)
            signal.token(token.timestamp, token.token, 1, token.confidence);
        return signal;
    }

    std::vector<int> ids() const { return tokenIds(tokens); }
};

// An `ultra` recognizer over the scripted models, with the long-audio vocabulary.
struct LongAudioRecognizer {
    explicit LongAudioRecognizer(sonqua::ASRConfig config = sonqua::ASRConfig::defaultConfig(),
                                 sonqua::AsrModelVersion version = sonqua::AsrModelVersion::ultra,
                                 ScriptedTdtModels::Options options = {})
        : models(scriptedTdtOptions(version, std::move(options))),
          manager(std::move(config), asrModels(models, version, longAudioVocabulary())) {}

    ScriptedTdtModels models;
    sonqua::AsrManager manager;
};

inline sonqua::ChunkProcessor processorFor(const ScriptedTdtSignal& signal) {
    return sonqua::ChunkProcessor(std::make_shared<sonqua::ArrayAudioSampleSource>(signal.samples()));
}

} // namespace tamsel::testing
