#pragma once

#include <string_view>

// The fixed numbers of the PocketTTS engine: audio geometry, model widths, cache and chunk budgets.
namespace sonqua::PocketTtsConstants {

// Hz of every PocketTTS waveform.
inline constexpr int audioSampleRate = 24000;
// Samples of one Mimi frame: 80 ms, 12.5 frames a second.
inline constexpr int samplesPerFrame = 1920;
// Width of one latent frame (flow decoder output, Mimi decoder input).
inline constexpr int latentDim = 32;
inline constexpr int transformerDim = 1024;
inline constexpr int vocabSize = 4001;
// Width of one text-embedding row and of one voice-conditioning frame.
inline constexpr int embeddingDim = 1024;
// The fused flow decoder runs all its steps in one prediction; kept for the record.
inline constexpr int numLsdSteps = 8;
// Largest batch of conditioning tokens per prefill call.
inline constexpr int condPrefillMaxTokens = 256;
inline constexpr float temperature = 0.7F;
// A step whose end-of-speech logit is above this ends the speech.
inline constexpr float eosThreshold = -4.0F;
// Positions of the FlowLM key/value cache.
inline constexpr int kvCacheMaxLen = 512;
inline constexpr int maxTokensPerChunk = 512;
inline constexpr int preferredTokensPerChunk = 50;
// Frames generated after the end of speech is detected, on top of the chunk's own tail.
inline constexpr int extraFramesAfterDetection = 2;
// A sentence of fewer words is short.
inline constexpr int shortTextWordThreshold = 5;
// Frames after the end of speech: for a short sentence, otherwise.
inline constexpr int shortTextPadFrames = 3;
inline constexpr int longTextExtraFrames = 1;
// Most voice-conditioning frames a cloned voice keeps.
inline constexpr int voicePromptLength = 125;
inline constexpr std::string_view defaultVoice = "alba";
// The folder, under the base directory, that holds the PocketTTS downloads.
inline constexpr std::string_view defaultModelsSubdirectory = "Models";

} // namespace sonqua::PocketTtsConstants
