/*
 * Holds the compile-time numbers of the Nano engine, several of which depend on each other and
 * have to change together.
 */
#pragma once

#include <string_view>

namespace sonqua {

// The fixed numbers and recommended sampling values of the Chatterbox Nano engine.
struct ChatterboxNanoConstants {
    // All members are static, so no instance is needed.
    ChatterboxNanoConstants() = delete;

    static constexpr int sampleRate = 24000;
    static constexpr int samplesPerMelFrame = 480;
    static constexpr int prefillLength = 512;
    static constexpr int maxContext = 1536;
    static constexpr int hiddenSize = 768;
    static constexpr int layerCount = 12;
    static constexpr int kvHeads = 12;
    // 12 heads of width 64 make up the hidden size of 768.
    static constexpr int headDim = 64;
    static constexpr int textVocabSize = 50276;
    static constexpr int startSpeechToken = 6561;
    static constexpr int stopSpeechToken = 6562;
    static constexpr int speechVocabSize = 6561;
    // One more than the stop token, 6562, which is thus the last index of the output.
    static constexpr int outputVocabSize = 6563;
    // Appended after the generated speech.
    static constexpr int silenceToken = 4299;
    // At two mel frames a token (1000 / 500), three tokens add 6 * 480 = 2880 samples, or 0.12 s.
    static constexpr int silenceTokenCount = 3;
    static constexpr int flowTokenBucket = 500;
    static constexpr int melFrameBucket = 1000;
    static constexpr int hiftHarmonics = 9;
    static constexpr float temperature = 0.8f;
    static constexpr int topK = 1000;
    static constexpr float topP = 0.95f;
    static constexpr float repetitionPenalty = 1.2f;
    static constexpr int maxNewTokens = 1000;
    static constexpr std::string_view defaultVoice = "default";
};

} // namespace sonqua
