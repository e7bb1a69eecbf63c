#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Sonqua/Shared/SentencePiece/SentencePieceTokenizer.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsLanguage.h"

// Cutting a PocketTTS text into chunks that fit the token and key/value-cache budget. Pure functions;
// any thread.
namespace sonqua::PocketTtsSynthesizer {

// One unit of synthesis: cleaned, not yet finished by normalizeText.
struct TextChunk {
    std::string text;
    // A later piece of a sentence that had to be split.
    bool isMidSentence = false;

    friend bool operator==(const TextChunk&, const TextChunk&) = default;
};

// Pieces of whole words that fit; a single word that fits nowhere becomes a piece of its own, and a
// last piece of one word takes the previous piece's last word when both still fit.
std::vector<std::string> splitAtWordBoundaries(std::string_view text, const SentencePieceTokenizer& tokenizer,
                                               int maxTokens, std::optional<std::int64_t> voiceCachePosition,
                                               PocketTtsLanguage language);

// Clauses joined while they fit; a clause too long on its own is cut at words.
std::vector<std::string> splitOversizedSentence(std::string_view sentence,
                                                const SentencePieceTokenizer& tokenizer, int maxTokens,
                                                std::optional<std::int64_t> voiceCachePosition,
                                                PocketTtsLanguage language);

// The cleaned text as chunks that fit maxTokens (and the cache, from the voice's position): the whole
// text when it fits the budget, else its sentences, oversized ones split, neighbours of the same
// mid-sentence kind merged while they fit. Never empty and never drops text.
std::vector<TextChunk> chunkTextWithMetadata(std::string_view text, const SentencePieceTokenizer& tokenizer,
                                             int maxTokens, std::optional<int> preferredMaxTokens,
                                             std::optional<std::int64_t> voiceCachePosition,
                                             PocketTtsLanguage language);

// The token budget of one chunk after the voice conditioning: min(requested, 511 − position). Throws
// PocketTTSError processingFailed for a requested size below 1 or a position outside 0…510.
int effectiveMaxTokensPerChunk(int requested, std::int64_t voiceCachePosition);

} // namespace sonqua::PocketTtsSynthesizer
