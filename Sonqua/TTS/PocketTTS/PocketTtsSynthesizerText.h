#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Sonqua/TTS/PocketTTS/PocketTtsLanguage.h"

// Text preparation for PocketTTS: cleaning, finishing a chunk into a sentence, sentences and clauses,
// and the frame estimates. Pure functions; any thread. Characters are extended grapheme clusters.
namespace sonqua::PocketTtsSynthesizer {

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

// ceil((words × 0.5 + 2) × 12.5), words split at any white space.
int estimateRequiredCacheFrames(std::string_view text);

// (words + 2) × 12.5 truncated, words split at spaces.
int estimateMaxFrames(std::string_view text);

} // namespace sonqua::PocketTtsSynthesizer
