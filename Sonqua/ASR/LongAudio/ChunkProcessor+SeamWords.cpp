/*
 * Uses the vocabulary's text to treat tokens as words around a seam. collapseSeamWordDuplicates
 * groups tokens into words and drops one of two neighbouring words that differ only in letter
 * case. Two static helpers derive from the vocabulary the splice-safe ids and the case-variant map
 * that merging takes as input, and another makes timestamps non-decreasing. An empty vocabulary
 * switches the text-based steps off: tokens come back unchanged and the helpers return nullopt.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>

#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Utf8.h"
#include "Sonqua/ASR/LongAudio/ChunkProcessor.h"
#include "Sonqua/Shared/ASRConstants.h"
#include "Sonqua/Shared/Recognition/PieceText.h"

namespace sonqua {

namespace {

constexpr std::string_view wordMark = ASRConstants::sentencePieceWordBoundary;

bool startsWord(std::string_view piece) {
    return piece.starts_with(wordMark) || piece.starts_with(' ');
}

// Length in bytes of the well-formed scalar `text` starts (or, backwards, ends) with, and its value;
// 0 for ill-formed bytes, which stop any trimming.
std::pair<char32_t, std::size_t> scalarAt(std::string_view text, bool atEnd) {
    // A UTF-8 scalar takes one to four bytes, so growing slices are tried until one decodes to a
    // single scalar. Read backwards, "é" fails at one byte, a lone continuation byte, and succeeds
    // at two.
    for (std::size_t length = 1; length <= std::min<std::size_t>(4, text.size()); ++length) {
        const std::string_view slice = atEnd ? text.substr(text.size() - length) : text.substr(0, length);
        const auto scalars = platform::codePoints(slice);
        if (scalars.size() == 1 && scalars[0] != platform::replacementCharacter) {
            return {scalars[0], length};
        }
    }
    return {0, 0};
}

// Trims punctuation, space separators and tabs from both ends.
std::string_view wordCore(std::string_view text) {
    // Starting `before` one above the size forces a first pass; the loop ends when a pass removes
    // nothing. Each pass takes at most one mark from either end, so ("Hi!") loses its brackets,
    // then its quotes, then the exclamation mark, leaving Hi.
    for (std::size_t before = text.size() + 1; text.size() != before;) {
        before = text.size();
        text = PieceText::trimmingSpaces(text);
        if (const auto [scalar, length] = scalarAt(text, false);
            length > 0 && platform::isPunctuation(scalar)) {
            text.remove_prefix(length);
        }
        if (const auto [scalar, length] = scalarAt(text, true);
            length > 0 && platform::isPunctuation(scalar)) {
            text.remove_suffix(length);
        }
    }
    return text;
}

struct Word {
    std::vector<DecodedToken> tokens;
    std::string core;
    std::int64_t startTimestamp = 0;
    bool endsSentence = false;
};

// Splits tokens into words, with `texts` running parallel to `words`. The first token opens a word
// even without a boundary mark, and an id unknown to the vocabulary has no text and joins the
// current word.
std::vector<Word> seamWords(const std::vector<DecodedToken>& tokens, const Vocabulary& vocabulary) {
    std::vector<Word> words;
    std::vector<std::string> texts;
    for (const DecodedToken& token : tokens) {
        const auto entry = vocabulary.find(token.token);
        const std::string_view piece = entry == vocabulary.end() ? std::string_view{} : entry->second;
        if (words.empty() || startsWord(piece)) {
            words.push_back({{}, {}, token.timestamp, false});
            texts.emplace_back();
        }
        words.back().tokens.push_back(token);
        std::string_view text = piece;
        if (text.starts_with(wordMark)) {
            text.remove_prefix(wordMark.size());
        } else if (text.starts_with(' ')) {
            text.remove_prefix(1);
        }
        texts.back().append(text);
    }
    // Runs after the grouping because a word's text is complete only once its last token is in.
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i].core = std::string(wordCore(texts[i]));
        // Looks at the last byte of the untrimmed text, since the core has already lost its
        // punctuation.
        words[i].endsSentence =
            !texts[i].empty() && std::string_view(".?!:").find(texts[i].back()) != std::string_view::npos;
    }
    return words;
}

} // namespace

std::vector<DecodedToken> ChunkProcessor::collapseSeamWordDuplicates(const std::vector<DecodedToken>& tokens,
                                                                     const Vocabulary& vocabulary) const {
    if (vocabulary.empty() || tokens.size() < 2) {
        return tokens;
    }
    // Converts the overlap to frames, the unit of timestamps. If a frame lasted 0.08 s, an overlap
    // of 2 s would give 25 frames.
    const auto seamFrames = std::llround(overlapSeconds_ / ASRConstants::secondsPerEncoderFrame);
    std::vector<Word> words = seamWords(tokens, vocabulary);
    std::vector<bool> dropped(words.size(), false);
    std::optional<std::size_t> reference;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Word& current = words[i];
        bool duplicate = false;
        if (reference) {
            const Word& earlier = words[*reference];
            const auto firstScalar = scalarAt(current.core, false);
            // Only words equal apart from case count, so "The the" is collapsed while a spoken
            // "very very" stays. The earlier word must not end a sentence, because a capital may
            // rightly follow it, and the two starts must lie no further apart than the overlap.
            duplicate = !earlier.core.empty() && !current.core.empty() && earlier.core != current.core &&
                        platform::lowercased(earlier.core) == platform::lowercased(current.core) &&
                        firstScalar.second > 0 && platform::isLetter(firstScalar.first) &&
                        !earlier.endsSentence &&
                        current.startTimestamp - earlier.startTimestamp <= seamFrames;
        }
        // `reference` is the last word kept so far. Dropping the current word leaves it in place,
        // so a third variant is still compared with the survivor.
        if (!duplicate) {
            reference = i;
        } else if (current.core != platform::lowercased(current.core)) {
            dropped[i] = true;
        } else {
            // The lower-case form is the one a sentence-internal word has.
            dropped[*reference] = true;
            reference = i;
        }
    }
    std::vector<DecodedToken> result;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!dropped[i]) {
            result.insert(result.end(), words[i].tokens.begin(), words[i].tokens.end());
        }
    }
    return result;
}

bool ChunkProcessor::isSpliceSafePiece(std::string_view piece) {
    const auto scalars = platform::codePoints(piece);
    return std::all_of(scalars.begin(), scalars.end(), [](char32_t scalar) {
        return platform::isPunctuation(scalar) || platform::isSymbol(scalar);
    });
}

std::optional<ChunkProcessor::TokenIdSet> ChunkProcessor::spliceSafeTokenIds(const Vocabulary& vocabulary) {
    if (vocabulary.empty()) {
        return std::nullopt;
    }
    TokenIdSet ids;
    for (const auto& [id, piece] : vocabulary) {
        // The empty check is needed because all_of holds for no scalars, which would make an empty
        // piece splice-safe.
        if (!piece.empty() && (startsWord(piece) || isSpliceSafePiece(piece))) {
            ids.insert(id);
        }
    }
    return ids;
}

std::optional<ChunkProcessor::CaseVariantMap>
ChunkProcessor::caseVariantCanonicalIds(const Vocabulary& vocabulary) {
    if (vocabulary.empty()) {
        return std::nullopt;
    }
    struct Group {
        std::vector<int> ids;
        std::optional<int> smallestLowerCase;
    };
    // Groups ids by lower-cased piece; a group with several ids is a set of case variants.
    std::map<std::string, Group> groups;
    for (const auto& [id, piece] : vocabulary) {
        std::string lower = platform::lowercased(piece);
        // The comparison has to come before `lower` is moved into the map key.
        const bool isLowerCase = lower == piece;
        Group& group = groups[std::move(lower)];
        group.ids.push_back(id);
        if (isLowerCase && (!group.smallestLowerCase || id < *group.smallestLowerCase)) {
            group.smallestLowerCase = id;
        }
    }
    CaseVariantMap canonical;
    for (const auto& [lower, group] : groups) {
        // A piece without variants stays out of the map; mergeChunks then compares it by id alone.
        if (group.ids.size() < 2) {
            continue;
        }
        // The smallest candidate, so the choice never depends on the vocabulary's iteration order.
        const int target =
            group.smallestLowerCase.value_or(*std::min_element(group.ids.begin(), group.ids.end()));
        // With The = 40, the = 12 and THE = 90, all three map to 12. Without a lower-case form the
        // smallest id is taken, here 40.
        for (int id : group.ids) {
            canonical[id] = target;
        }
    }
    if (canonical.empty()) {
        return std::nullopt;
    }
    return canonical;
}

// A running maximum: timestamps 5, 9, 7, 10 become 5, 9, 9, 10. Tokens are neither removed nor
// reordered.
std::vector<DecodedToken> ChunkProcessor::enforceMonotonicTimestamps(std::vector<DecodedToken> tokens) {
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        tokens[i].timestamp = std::max(tokens[i].timestamp, tokens[i - 1].timestamp);
    }
    return tokens;
}

} // namespace sonqua
