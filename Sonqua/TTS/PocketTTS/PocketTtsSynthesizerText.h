#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/ML/MultiArray.h"
#include "Sonqua/Shared/SentencePiece/SentencePieceTokenizer.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsConstantsBundle.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsLanguage.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsVoiceData.h"

// Text preparation for PocketTTS: cleaning, cutting into chunks that fit the token and key/value-cache
// budget, finishing a chunk into a sentence, the frame estimates, the text embeddings and the small
// input arrays. Pure functions; any thread. Characters are extended grapheme clusters.
namespace sonqua::PocketTtsSynthesizer {

// One unit of synthesis: cleaned, not yet finished by normalizeText.
struct TextChunk {
    std::string text;
    // A later piece of a sentence that had to be split.
    bool isMidSentence = false;

    friend bool operator==(const TextChunk&, const TextChunk&) = default;
};

// The pieces between U+0020 spaces, empty ones dropped.
std::vector<std::string_view> spaceSplit(std::string_view text);

// Trims, straightens curly quotes (and for french24L also « », no-break and narrow no-break spaces)
// and folds every run of white space into one space.
std::string cleanText(std::string_view text, PocketTtsLanguage language);

// The chunk finished into a sentence the model expects, and the frames to generate after its end
// of speech: a continuation is only cleaned (1 frame); otherwise trailing ",;:" go, the first letter
// is capitalized, a final "." is added when no ".!?" ends it, and a sentence of fewer than five words
// is led by eight spaces (3 frames; 1 otherwise).
std::pair<std::string, int> normalizeText(std::string_view text, bool isMidSentence,
                                          PocketTtsLanguage language);

// Sentences ended by "!", "?" and by a "." that follows no abbreviation of the language, no single
// upper-case initial and no digit after it; trimmed, empty ones dropped.
std::vector<std::string> splitSentences(std::string_view text, PocketTtsLanguage language);
// Clauses ended by ";", ":" and by a "," without numbers on both sides; the separator stays.
std::vector<std::string> splitAtClauseBoundaries(std::string_view text);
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
// The cache positions the voice takes: a snapshot's largest layer offset (its cacheSeqLen without
// layers), a cloned voice's prompt length + 1, or 0.
std::int64_t voiceCachePosition(const PocketTtsVoiceData& voice);
// ceil((words × 0.5 + 2) × 12.5), words split at any white space.
int estimateRequiredCacheFrames(std::string_view text);
// (words + 2) × 12.5 truncated, words split at spaces.
int estimateMaxFrames(std::string_view text);

// One 1024-value row of the text embedding table per id; an id outside the table takes the nearest
// row, with a warning. Throws PocketTTSError processingFailed for a table without a whole row.
std::vector<std::vector<float>> embedTokens(const std::vector<int>& ids,
                                            const PocketTtsConstantsBundle& constants);

// [1, 1, 32] float32: the first 32 values of the latent. Throws processingFailed for fewer.
std::shared_ptr<platform::MultiArray> createSequenceFromLatent(const std::vector<float>& latent);
// [1, 1, 32] float32 of quiet NaNs (0x7FC00000): a chunk's first sequence when it does not start
// from the BOS embedding.
std::shared_ptr<platform::MultiArray> createNaNSequence();
// [32] float32: the first 32 values of the BOS embedding. Throws processingFailed for fewer.
std::shared_ptr<platform::MultiArray> createBosEmbedding(const std::vector<float>& bosEmbedding);

} // namespace sonqua::PocketTtsSynthesizer
