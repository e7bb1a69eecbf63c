#pragma once

#include <set>
#include <string>
#include <string_view>

namespace sonqua {

// The fixed numbers, default sampling values and language lists of the multilingual Chatterbox engine.
struct ChatterboxConstants {
    ChatterboxConstants() = delete;

    static constexpr int sampleRate = 24000;
    static constexpr int samplesPerMelFrame = 480;
    // Positions of the prefill window.
    static constexpr int prefillLength = 256;
    // The decoder's context length.
    static constexpr int maxContext = 1024;
    static constexpr int hiddenSize = 1024;
    static constexpr int layerCount = 30;
    static constexpr int kvHeads = 16;
    static constexpr int headDim = 64;
    // Published only: the synthesizer counts the voice's own conditioning rows.
    static constexpr int condLength = 34;
    static constexpr int textVocabSize = 2454;
    static constexpr int startTextToken = 255;
    static constexpr int stopTextToken = 0;
    static constexpr int startSpeechToken = 6561;
    static constexpr int stopSpeechToken = 6562;
    static constexpr int speechVocabSize = 6561;
    // The decoder's logits per step.
    static constexpr int outputVocabSize = 8194;
    // The flow model's fixed token input and the vocoder's fixed mel frames.
    static constexpr int flowTokenBucket = 500;
    static constexpr int melFrameBucket = 1000;
    // Channels of the vocoder's phase and noise inputs.
    static constexpr int hiftHarmonics = 9;

    static constexpr float cfgWeight = 0.5f;
    static constexpr float temperature = 0.8f;
    static constexpr float repetitionPenalty = 2.0f;
    static constexpr float minP = 0.05f;
    static constexpr float topP = 1.0f;
    static constexpr int maxNewTokens = 1000;

    static constexpr std::string_view defaultLanguage = "en";
    static constexpr std::string_view defaultVoice = "default";

    // Lower-case codes the text front end takes.
    static const std::set<std::string>& supportedLanguages();
    // Codes the model knows but this front end refuses; for callers, never consulted by the engine.
    static const std::set<std::string>& unsupportedLanguages();
};

} // namespace sonqua
