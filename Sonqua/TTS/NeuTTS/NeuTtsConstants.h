#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The fixed values of the NeuTTS-2E engine.
namespace sonqua::NeuTtsConstants {

inline constexpr std::int64_t sampleRate = 24000;
// Audio samples per codec code: 50 codes a second.
inline constexpr std::int64_t hopLength = 480;
// The speech tokens are this many consecutive ids from "<|speech_0|>".
inline constexpr int codebookSize = 65536;
// The prefill model's fixed token window, and so the longest prompt.
inline constexpr std::size_t prefillLength = 768;
inline constexpr int maxContext = 2048;
// Codes decoded into audio per call (40 s).
inline constexpr std::size_t maxCodecCodes = 2000;
inline constexpr float temperature = 1.0f;
inline constexpr int topK = 50;
// Tokens generated before the end of speech may be drawn.
inline constexpr std::size_t minNewTokens = 50;
inline constexpr std::size_t layerCount = 28;
inline constexpr std::size_t kvHeads = 4;
inline constexpr std::size_t headDim = 128;
// One layer's key (or value) cache: 1,048,576 values.
inline constexpr std::size_t layerElements = kvHeads * static_cast<std::size_t>(maxContext) * headDim;

// In download order and the order error messages list them.
inline constexpr std::array<std::string_view, 4> speakers{"emily", "paul", "sophie", "steven"};
inline constexpr std::array<std::string_view, 7> emotions{"angry",   "disgusted", "fearful",  "happy",
                                                          "neutral", "sad",       "surprised"};
inline constexpr std::string_view defaultSpeaker = "emily";
// No emotion token in the prompt.
inline constexpr std::string_view defaultEmotion = "neutral";

} // namespace sonqua::NeuTtsConstants
