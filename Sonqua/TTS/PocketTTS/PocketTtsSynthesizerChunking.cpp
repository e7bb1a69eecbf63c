/*
 * Splits text into chunks that fit a token limit and, when the voice's cache position is given,
 * the cache space left after the voice. Text goes down by levels: the whole, sentences, clauses,
 * then words, each level used only when the one above is too big. The small pieces are then merged
 * back into larger chunks. Budget.fits is the shared test, and effectiveMaxTokensPerChunk gives a
 * token limit that leaves space in the cache.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerChunking.h"

#include <algorithm>

#include "Sonqua/TTS/PocketTTS/PocketTTSError.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsConstants.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerText.h"

namespace sonqua::PocketTtsSynthesizer {

namespace {

// What a chunk must fit: the token limit and, from the voice's cache position, the cache.
struct Budget {
    // Held by reference, so a Budget must not outlive the tokenizer; here each lives for a single
    // call.
    const SentencePieceTokenizer& tokenizer;
    int maxTokens;
    // Without a position only the token limit applies.
    std::optional<std::int64_t> voiceCachePosition;
    PocketTtsLanguage language;

    // Whether the text, finished as a sentence (or a continuation), fits.
    bool fits(std::string_view candidate, bool isMidSentence = false) const {
        // The finished text is measured rather than the candidate, because finishing can change
        // the token count.
        const std::string finished = normalizeText(candidate, isMidSentence, language).first;
        const auto tokens = static_cast<std::int64_t>(tokenizer.encode(finished).size());
        if (tokens > maxTokens) {
            return false;
        }
        // Voice, text and estimated audio frames share the 512 positions. From 126, a text of 50
        // tokens and 300 frames ends at 476 and fits; with 350 frames it would reach 526 and
        // doesn't.
        return !voiceCachePosition || *voiceCachePosition + tokens + estimateRequiredCacheFrames(finished) <=
                                          PocketTtsConstants::kvCacheMaxLen;
    }

    // Counts the text as it stands, without finishing it, for comparison with the preferred chunk
    // size.
    std::size_t rawTokens(std::string_view text) const { return tokenizer.encode(text).size(); }
};

std::string joinedWords(const std::vector<std::string_view>& words) {
    std::string text;
    for (std::string_view word : words) {
        if (!text.empty()) {
            text += ' ';
        }
        text += word;
    }
    return text;
}

// Fills each piece greedily with words until the next one no longer fits. Text of fewer than two
// words comes back unchanged, whether it fits or not.
std::vector<std::string> wordPieces(std::string_view text, const Budget& budget) {
    const std::vector<std::string_view> words = spaceSplit(text);
    if (words.size() < 2) {
        return {std::string(text)};
    }
    std::vector<std::string> pieces;
    std::vector<std::string_view> current;
    for (std::string_view word : words) {
        std::vector<std::string_view> candidate = current;
        candidate.push_back(word);
        // The first word of a piece is taken untested, so a word too big for the budget becomes a
        // piece of its own and the loop still moves on.
        if (current.empty() || budget.fits(joinedWords(candidate))) {
            current = std::move(candidate);
        } else {
            pieces.push_back(joinedWords(current));
            current = {word};
        }
    }
    if (!current.empty()) {
        pieces.push_back(joinedWords(current));
    }
    // A last piece of one word takes the previous piece's last word when both still fit.
    if (pieces.size() >= 2) {
        const std::vector<std::string_view> last = spaceSplit(pieces.back());
        const std::vector<std::string_view> previous = spaceSplit(pieces[pieces.size() - 2]);
        if (last.size() == 1 && previous.size() > 1) {
            // With "one two three four" and "five" the result is "one two three" and "four five".
            // Both new strings are built before either piece is overwritten, since the word views
            // point into the old ones.
            const std::string shortened =
                joinedWords(std::vector<std::string_view>(previous.begin(), previous.end() - 1));
            const std::string lengthened = std::string(previous.back()) + " " + pieces.back();
            if (budget.fits(shortened) && budget.fits(lengthened)) {
                pieces[pieces.size() - 2] = shortened;
                pieces.back() = lengthened;
            }
        }
    }
    return pieces;
}

// Joins clauses greedily while they fit. A clause that can't join the current piece starts the
// next one, or is cut into words if it is too big even alone.
std::vector<std::string> oversizedPieces(std::string_view sentence, const Budget& budget) {
    std::vector<std::string> pieces;
    std::string current;
    for (const std::string& clause : splitAtClauseBoundaries(sentence)) {
        const std::string candidate = current.empty() ? clause : current + " " + clause;
        if (budget.fits(candidate)) {
            current = candidate;
            continue;
        }
        if (!current.empty()) {
            pieces.push_back(current);
        }
        if (budget.fits(clause)) {
            current = clause;
        } else {
            const std::vector<std::string> words = wordPieces(clause, budget);
            pieces.insert(pieces.end(), words.begin(), words.end());
            // The last word piece is already stored, so the following clause starts afresh instead
            // of joining it.
            current.clear();
        }
    }
    if (!current.empty()) {
        pieces.push_back(current);
    }
    // A sentence that yields no clauses is returned whole, so callers get at least one piece.
    if (pieces.empty()) {
        pieces.emplace_back(sentence);
    }
    return pieces;
}

} // namespace

std::vector<std::string> splitAtWordBoundaries(std::string_view text, const SentencePieceTokenizer& tokenizer,
                                               int maxTokens, std::optional<std::int64_t> voiceCachePosition,
                                               PocketTtsLanguage language) {
    return wordPieces(text, Budget{tokenizer, maxTokens, voiceCachePosition, language});
}

std::vector<std::string> splitOversizedSentence(std::string_view sentence,
                                                const SentencePieceTokenizer& tokenizer, int maxTokens,
                                                std::optional<std::int64_t> voiceCachePosition,
                                                PocketTtsLanguage language) {
    return oversizedPieces(sentence, Budget{tokenizer, maxTokens, voiceCachePosition, language});
}

std::vector<TextChunk> chunkTextWithMetadata(std::string_view text, const SentencePieceTokenizer& tokenizer,
                                             int maxTokens, std::optional<int> preferredMaxTokens,
                                             std::optional<std::int64_t> voiceCachePosition,
                                             PocketTtsLanguage language) {
    const Budget budget{tokenizer, maxTokens, voiceCachePosition, language};
    // The preferred size can only lower the limit: with a maximum of 50, 30 gives 30 and 80 gives
    // 50. Clamping at 0 keeps a negative number from becoming a huge unsigned one.
    const std::size_t tokenBudget = static_cast<std::size_t>(
        std::max(0, preferredMaxTokens ? std::min(maxTokens, *preferredMaxTokens) : maxTokens));
    const std::string cleaned = cleanText(text, language);
    if (budget.rawTokens(cleaned) <= tokenBudget && budget.fits(cleaned)) {
        return {{cleaned, false}};
    }

    std::vector<TextChunk> pieces;
    for (const std::string& sentence : splitSentences(cleaned, language)) {
        if (budget.fits(sentence)) {
            pieces.push_back({sentence, false});
            continue;
        }
        bool first = true;
        for (std::string& part : oversizedPieces(sentence, budget)) {
            // Three parts are marked false, true, true: the first opens the sentence and the rest
            // continue it.
            pieces.push_back({std::move(part), !first});
            first = false;
        }
    }
    if (pieces.empty()) {
        return {{cleaned, false}};
    }

    // Neighbours of the same kind merge while the joined text stays within the budget and fits.
    std::vector<TextChunk> chunks;
    TextChunk current = std::move(pieces.front());
    for (std::size_t index = 1; index < pieces.size(); ++index) {
        TextChunk& piece = pieces[index];
        const std::string joined = current.text + " " + piece.text;
        // A continuation isn't joined to the opening part before it, since one flag must describe
        // the whole chunk. With a budget of 50, sentences of about 20 tokens each pair up, and a
        // third starts a new chunk. A single piece above the preferred size stays whole.
        if (piece.isMidSentence == current.isMidSentence && budget.rawTokens(joined) <= tokenBudget &&
            budget.fits(joined, current.isMidSentence)) {
            current.text = joined;
        } else {
            chunks.push_back(std::move(current));
            current = std::move(piece);
        }
    }
    chunks.push_back(std::move(current));
    return chunks;
}

int effectiveMaxTokensPerChunk(int requested, std::int64_t voiceCachePosition) {
    if (requested < 1) {
        throw PocketTTSError::processingFailedError("PocketTTS maxTokensPerChunk must be greater than zero");
    }
    if (voiceCachePosition < 0) {
        throw PocketTTSError::processingFailedError("PocketTTS voice cache position cannot be negative");
    }
    // Position 510 is the last one accepted, and leaves a limit of 1 below.
    if (voiceCachePosition > PocketTtsConstants::kvCacheMaxLen - 2) {
        throw PocketTTSError::processingFailedError(
            "PocketTTS voice conditioning uses " + std::to_string(voiceCachePosition) + " of " +
            std::to_string(PocketTtsConstants::kvCacheMaxLen) + " cache positions, leaving too little " +
            "room for generation");
    }
    // One position is held back beyond the text: at 126, 512 - 1 - 126 = 385 is the ceiling, so a
    // request for 50 stays 50 and one for 400 becomes 385. The checks above make the cast lossless
    // and the result at least 1.
    return std::min(requested, PocketTtsConstants::kvCacheMaxLen - 1 - static_cast<int>(voiceCachePosition));
}

} // namespace sonqua::PocketTtsSynthesizer
