#pragma once

#include <string>

// The model and texts the SentencePiece and PocketTTS text benchmarks share: a unigram vocabulary of
// 4001 pieces like a language pack's (unknown and control pieces, the 256 byte pieces and the most
// frequent substrings of a generated word list, scored by their log frequency) and 10,000 words of
// such text, some with a character no piece covers.
namespace sonqua::bench {

inline constexpr int sentencePieceBenchWords = 10000;

struct SentencePieceBenchInput {
    std::string model;
    // Single-spaced words.
    std::string text;
    // The same words as sentences of 4 to 24 words, each capitalized and ended by "." or "?", some
    // with a comma.
    std::string sentences;
};

const SentencePieceBenchInput& sentencePieceBenchInput();

} // namespace sonqua::bench
