/*
 * Stitches the token lists of two overlapping windows into one. It tries a join where the right
 * window's own audio starts, then plain concatenation when the lists do not overlap in time, then
 * alignment on tokens both windows decoded, and last a cut at the middle of the overlap. Cuts
 * respect words through a set of token ids before which a list may be cut; without that set they
 * fall where the times or matches say. A later pass over the merged list groups tokens into words
 * by their vocabulary text and removes neighbours that differ only in letter case.
 */
#include "Sonqua/ASR/LongAudio/ChunkMerger.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Sonqua/ASR/Decoding/SequenceMatcher.h"
#include "Sonqua/Shared/ASRConstants.h"
#include "Sonqua/Shared/Recognition/PieceText.h"

namespace sonqua {

namespace {

// Timestamps count global encoder frames, so times from different windows compare directly.
double startTime(const DecodedToken& token) {
    return static_cast<double>(token.timestamp) * ASRConstants::secondsPerEncoderFrame;
}

// A token is taken to last one encoder frame; its own duration is not used here.
double endTime(const DecodedToken& token) {
    return startTime(token) + ASRConstants::secondsPerEncoderFrame;
}

// An absent set contains nothing, so the answer is then false for each token.
bool contains(const std::optional<ChunkMerger::TokenIdSet>& set, int token) {
    return set && set->contains(token);
}

// Copies the half-open range from `from` up to but not including `to`. An empty or reversed range
// adds nothing, so callers need not check their bounds against each other.
void append(std::vector<DecodedToken>& result, const std::vector<DecodedToken>& tokens, std::size_t from,
            std::size_t to) {
    if (from < to) {
        result.insert(result.end(), tokens.begin() + static_cast<std::ptrdiff_t>(from),
                      tokens.begin() + static_cast<std::ptrdiff_t>(to));
    }
}

void appendFrom(std::vector<DecodedToken>& result, const std::vector<DecodedToken>& tokens,
                std::size_t from) {
    append(result, tokens, from, tokens.size());
}

// How many frames after a left word's last token the right list may begin and still count as
// having heard that word.
constexpr std::int64_t startJitterFrames = 2;
// How many frames before the right window's own start a left word may begin and still be compared
// with the right list's first word.
constexpr std::int64_t sameWordJitterFrames = 5;

// The same token, or two case variants of one word.
bool sameToken(int first, int second, const std::optional<ChunkMerger::CaseVariantMap>& caseVariantIds) {
    if (first == second) {
        return true;
    }
    if (!caseVariantIds) {
        return false;
    }
    // The map lists ids that have case variants. An id missing from it matches nothing but itself,
    // which the first test has already settled.
    const auto a = caseVariantIds->find(first);
    const auto b = caseVariantIds->find(second);
    return a != caseVariantIds->end() && b != caseVariantIds->end() && a->second == b->second;
}

// Where the last word of the list's first `end` tokens (cut before word starts and punctuation) begins; 0 for
// none.
std::size_t lastWordStart(const std::vector<DecodedToken>& tokens, std::size_t end,
                          const ChunkMerger::TokenIdSet& safeIds) {
    // For the pieces "he" (word start), "llo", "wor" (word start), "ld" and end 4, the search
    // starts at index 3, finds "ld" not safe and stops at 2. Index 0 is returned even when its
    // token is not a word start.
    std::size_t start = end == 0 ? 0 : end - 1;
    while (start > 0 && !safeIds.contains(tokens[start].token)) {
        --start;
    }
    return start;
}

// The left list without its last words that reach `rightOwnStart` and that the right window heard: a word
// is left where the right window wrote nothing by its end (the start lay in the word's tail, or the right
// window missed it).
std::vector<DecodedToken> withoutWordsTheRightHeard(const std::vector<DecodedToken>& left,
                                                    std::int64_t firstRightFrame, std::int64_t rightOwnStart,
                                                    const ChunkMerger::TokenIdSet& safeIds) {
    std::vector<DecodedToken> kept = left;
    // Each pass judges a word by its last token. With rightOwnStart 100 and a right list that
    // begins at frame 103, a word whose last token is at 102 is dropped, since 103 <= 104, while
    // one ending at 100 stays, since 103 > 102. The loop stops at the first word that stays, so
    // what is removed is one unbroken tail.
    while (!kept.empty() && kept.back().timestamp >= rightOwnStart &&
           firstRightFrame <= kept.back().timestamp + startJitterFrames) {
        // The word start lies below the current size, so each pass removes at least one token and
        // the loop ends.
        kept.resize(lastWordStart(kept, kept.size(), safeIds));
    }
    return kept;
}

// The tokens of the right list's first word.
std::size_t firstWordLength(const std::vector<DecodedToken>& right, const ChunkMerger::TokenIdSet& safeIds) {
    // The first token counts without a test, so the list must not be empty; mergeChunks returns
    // earlier in that case. A punctuation token ends the word because it is in the safe set too.
    std::size_t length = 1;
    while (length < right.size() && !safeIds.contains(right[length].token)) {
        ++length;
    }
    return length;
}

// The left list up to the words the right window heard from its start on, then the whole right list;
// nothing when no left word reaches the start or the right list begins inside a word.
std::optional<std::vector<DecodedToken>>
joinedAtRightStart(const std::vector<DecodedToken>& left, const std::vector<DecodedToken>& right,
                   std::int64_t rightOwnStart, const ChunkMerger::TokenIdSet& safeIds,
                   const std::optional<ChunkMerger::CaseVariantMap>& caseVariantIds) {
    // A right list that begins inside a word began inside speech: the overlap is matched as usual.
    if (!safeIds.contains(right.front().token)) {
        return std::nullopt;
    }
    std::vector<DecodedToken> kept =
        withoutWordsTheRightHeard(left, right.front().timestamp, rightOwnStart, safeIds);
    // An unchanged size means no left word reached the start, so there is no seam here to decide.
    if (kept.size() == left.size()) {
        return std::nullopt;
    }
    // The left window stamps what it hears last early, and may mishear what follows: the right window's first
    // word among the left's last ones just before the start is where the left's version of the seam begins
    // («and the» before «And a skating»).
    const std::size_t length = firstWordLength(right, safeIds);
    // Walks back word by word: `end` is the exclusive end of the word under test and moves to that
    // word's start after each mismatch.
    for (std::size_t end = kept.size(); end > 0;) {
        const std::size_t word = lastWordStart(kept, end, safeIds);
        // Words further back are too early to be the same utterance as the right list's first
        // word; without this limit an earlier repeat of a common word could cut away good text.
        if (kept[word].timestamp < rightOwnStart - sameWordJitterFrames) {
            break;
        }
        // The lengths are compared first, which also keeps std::equal from reading past the end of
        // the right list.
        const bool same =
            end - word == length && std::equal(kept.begin() + static_cast<std::ptrdiff_t>(word),
                                               kept.begin() + static_cast<std::ptrdiff_t>(end), right.begin(),
                                               [&](const DecodedToken& a, const DecodedToken& b) {
                                                   return sameToken(a.token, b.token, caseVariantIds);
                                               });
        if (same) {
            // The cut removes the matching word and all that follows it. If the left keeps "cat
            // and the" and the right is "And a skating", "the" fails, "and" matches, and the
            // result is "cat And a skating". With no match the kept list stays whole.
            kept.resize(word);
            break;
        }
        end = word;
    }
    kept.insert(kept.end(), right.begin(), right.end());
    return kept;
}

} // namespace

// Picks the joining strategy for one seam. The inputs are expected in time order, since the last
// left token and the first right token stand for the ends of the lists. Neither list is changed.
std::vector<DecodedToken> ChunkMerger::mergeChunks(const std::vector<DecodedToken>& left,
                                                   const std::vector<DecodedToken>& right,
                                                   const std::optional<TokenIdSet>& spliceSafeTokenIds,
                                                   const std::optional<CaseVariantMap>& caseVariantIds,
                                                   std::optional<std::int64_t> rightOwnStart) const {
    if (left.empty()) {
        return right;
    }
    if (right.empty()) {
        return left;
    }
    // This join needs both the frame and the safe ids; when either is missing, or the join
    // declines, the overlap is matched below.
    if (rightOwnStart && spliceSafeTokenIds) {
        if (auto joined =
                joinedAtRightStart(left, right, *rightOwnStart, *spliceSafeTokenIds, caseVariantIds)) {
            return std::move(*joined);
        }
    }
    const double leftEnd = endTime(left.back());
    const double rightStart = startTime(right.front());
    // No time is shared, so there is nothing to align and both lists are kept whole.
    if (leftEnd <= rightStart) {
        std::vector<DecodedToken> result = left;
        appendFrom(result, right, 0);
        return result;
    }

    // Both regions are widened by the overlap length to allow for timing differences. With 2 s, a
    // right start of 10.0 and a left end of 11.5, left tokens ending after 8.0 and right tokens
    // starting before 13.5 take part. Each entry keeps its index in the whole list, which
    // mergeUsingMatches needs to get back to it.
    std::vector<IndexedToken> overlapLeft;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (endTime(left[i]) > rightStart - overlapSeconds_) {
            overlapLeft.push_back(
                {static_cast<std::int64_t>(i), left[i], startTime(left[i]), endTime(left[i])});
        }
    }
    std::vector<IndexedToken> overlapRight;
    for (std::size_t i = 0; i < right.size(); ++i) {
        if (startTime(right[i]) < leftEnd + overlapSeconds_) {
            overlapRight.push_back(
                {static_cast<std::int64_t>(i), right[i], startTime(right[i]), endTime(right[i])});
        }
    }
    // A single token on either side is too little evidence for an alignment.
    if (overlapLeft.size() < 2 || overlapRight.size() < 2) {
        return mergeAtMidpoint(left, right, leftEnd, rightStart, spliceSafeTokenIds);
    }

    // Equal tokens must also start close together, less than 1 s apart for a 2 s overlap, so that
    // a word repeated later in the speech is not paired with its earlier occurrence.
    const double tolerance = overlapSeconds_ / 2;
    const auto matches = [&](const IndexedToken& a, const IndexedToken& b) {
        return sameToken(a.token.token, b.token.token, caseVariantIds) &&
               std::abs(a.start - b.start) < tolerance;
    };

    // The longest contiguous run of matches; the first found wins among equally long ones.
    std::size_t runLeft = 0;
    std::size_t runRight = 0;
    std::size_t runLength = 0;
    for (std::size_t j = 0; j < overlapLeft.size(); ++j) {
        for (std::size_t p = 0; p < overlapRight.size(); ++p) {
            std::size_t length = 0;
            // Extends the run from this pair of starting points until a token differs or either
            // region ends.
            while (j + length < overlapLeft.size() && p + length < overlapRight.size() &&
                   matches(overlapLeft[j + length], overlapRight[p + length])) {
                ++length;
            }
            if (length > runLength) {
                runLeft = j;
                runRight = p;
                runLength = length;
            }
        }
    }

    std::vector<SequenceMatch> pairs;
    // The run must cover about half of the left region: 1 token for a region of 2 or 3, 3 for 7, 5
    // for 10. The floor of 3 keeps the requirement at 1 or more, so an empty run cannot pass and
    // leave `pairs` empty.
    const std::size_t requiredRun = std::max<std::size_t>(overlapLeft.size(), 3) / 2;
    if (runLength >= requiredRun) {
        for (std::size_t k = 0; k < runLength; ++k) {
            pairs.push_back(
                {static_cast<std::int64_t>(runLeft + k), static_cast<std::int64_t>(runRight + k), 1});
        }
    } else {
        // A common subsequence may skip tokens between matches, so it still finds an alignment
        // where the windows disagree in places.
        pairs =
            SequenceMatcher::findLongestCommonSubsequence<IndexedToken>(overlapLeft, overlapRight, matches);
        // mergeUsingMatches reads the first and last pair, so it must not be called without one.
        if (pairs.empty()) {
            return mergeAtMidpoint(left, right, leftEnd, rightStart, spliceSafeTokenIds);
        }
    }
    return mergeUsingMatches(pairs, overlapLeft, overlapRight, left, right, spliceSafeTokenIds);
}

// Uses the matches as anchors: left tokens up to the first, the fuller side between them, right
// tokens after the last. The matches must not be empty and must rise on both sides, because the
// gap sizes are unsigned differences of neighbouring positions.
std::vector<DecodedToken> ChunkMerger::mergeUsingMatches(
    const std::vector<SequenceMatch>& matches, const std::vector<IndexedToken>& overlapLeft,
    const std::vector<IndexedToken>& overlapRight, const std::vector<DecodedToken>& left,
    const std::vector<DecodedToken>& right, const std::optional<TokenIdSet>& spliceSafeTokenIds) const {
    // Positions in the whole lists, translated from the indexes into the overlap regions.
    std::vector<std::size_t> leftPositions;
    std::vector<std::size_t> rightPositions;
    for (const SequenceMatch& match : matches) {
        leftPositions.push_back(static_cast<std::size_t>(overlapLeft[match.leftStartIndex].index));
        rightPositions.push_back(static_cast<std::size_t>(overlapRight[match.rightStartIndex].index));
    }

    std::vector<DecodedToken> result;
    // Before the first anchor the left window is trusted alone; what the right decoded there is
    // left out.
    append(result, left, 0, leftPositions.front());
    for (std::size_t i = 0; i < leftPositions.size(); ++i) {
        // A matched token is taken from the left, so its timestamp, confidence and letter case are
        // the left window's.
        result.push_back(left[leftPositions[i]]);
        if (i + 1 == leftPositions.size()) {
            break;
        }
        // Between two matches the side that decoded more tokens wins; the left one on a tie.
        const std::size_t leftCount = leftPositions[i + 1] - leftPositions[i] - 1;
        // With left anchors at 4 and 7 and right anchors at 1 and 5, the gaps hold 2 and 3 tokens,
        // so right tokens 2 to 4 are copied.
        const std::size_t rightCount = rightPositions[i + 1] - rightPositions[i] - 1;
        if (rightCount > leftCount) {
            append(result, right, rightPositions[i] + 1, rightPositions[i + 1]);
        } else {
            append(result, left, leftPositions[i] + 1, leftPositions[i + 1]);
        }
    }

    const std::size_t lastLeft = leftPositions.back();
    const std::size_t lastRight = rightPositions.back();
    const std::size_t tail = lastRight + 1;
    if (tail >= right.size()) {
        return result;
    }
    // The right window goes on with a new word or punctuation, or there is no set to judge by, so
    // the seam can lie directly after the last match.
    if (!spliceSafeTokenIds || spliceSafeTokenIds->contains(right[tail].token)) {
        appendFrom(result, right, tail);
        return result;
    }
    // The right window's next token continues the word that began at or before the last match:
    // take that whole word from the right window.
    const std::optional<std::size_t> seamWord = wordInitialIndex(right, lastRight, *spliceSafeTokenIds);
    // If both sides decoded "play" as the last match and the right goes on with "ed", "play" is
    // removed from the result and the right list is copied from its own "play", giving "played".
    // The order of the two tests matters: popSeamWord changes the result, so it runs after a
    // replacement word has been found.
    if (seamWord && popSeamWord(result, *spliceSafeTokenIds)) {
        appendFrom(result, right, *seamWord);
        return result;
    }
    // Otherwise finish the word from the left window and go on at the right window's next word.
    std::size_t position = lastLeft + 1;
    // Stops at the left's next safe token, so nothing beyond the unfinished word is taken.
    for (; position < left.size() && !spliceSafeTokenIds->contains(left[position].token); ++position) {
        result.push_back(left[position]);
    }
    // Skips the right window's version of the rest of that word, which would otherwise appear
    // twice.
    std::size_t next = tail;
    while (next < right.size() && !spliceSafeTokenIds->contains(right[next].token)) {
        ++next;
    }
    // When the right list holds no further word start, its remaining tokens are kept from the tail
    // on rather than lost.
    appendFrom(result, right, next < right.size() ? next : tail);
    return result;
}

std::vector<DecodedToken>
ChunkMerger::mergeAtMidpoint(const std::vector<DecodedToken>& left, const std::vector<DecodedToken>& right,
                             double leftEnd, double rightStart,
                             const std::optional<TokenIdSet>& spliceSafeTokenIds) const {
    // Both callers get here with the left end after the right start, so the midpoint lies inside
    // the shared time: a left end of 12.0 and a right start of 10.0 give 11.0.
    const double midpoint = (leftEnd + rightStart) / 2;
    // Gives the list size when all tokens start before the midpoint, which means the whole left
    // list is kept or no right token is.
    const auto firstAtOrAfter = [midpoint](const std::vector<DecodedToken>& tokens) {
        std::size_t i = 0;
        while (i < tokens.size() && startTime(tokens[i]) < midpoint) {
            ++i;
        }
        return i;
    };
    std::size_t leftCut = firstAtOrAfter(left);
    std::size_t rightCut = firstAtOrAfter(right);
    if (spliceSafeTokenIds) {
        // The left side ends on a whole word; the right side starts on one when it has one.
        if (leftCut > 0 && leftCut < left.size()) {
            // Moves the cut forward to finish the word it fell into. A cut at 0 is left alone, as
            // no word has been begun.
            while (leftCut < left.size() && !contains(spliceSafeTokenIds, left[leftCut].token)) {
                ++leftCut;
            }
        }
        std::size_t next = rightCut;
        while (next < right.size() && !contains(spliceSafeTokenIds, right[next].token)) {
            ++next;
        }
        // Without a later word start the cut stays at the midpoint, so the right window's last
        // tokens survive.
        if (next < right.size()) {
            rightCut = next;
        }
    }
    std::vector<DecodedToken> result;
    append(result, left, 0, leftCut);
    appendFrom(result, right, rightCut);
    return result;
}

std::optional<std::size_t> ChunkMerger::wordInitialIndex(const std::vector<DecodedToken>& tokens,
                                                         std::size_t endingAt, const TokenIdSet& safeIds) {
    // `i` runs one above the index it tests, so the unsigned counter can stop at 0. The token at
    // `endingAt` itself is included, and a position past the end is clamped to the list.
    for (std::size_t i = std::min(endingAt + 1, tokens.size()); i > 0; --i) {
        if (safeIds.contains(tokens[i - 1].token)) {
            return i - 1;
        }
    }
    return std::nullopt;
}

// Removes the last safe token and everything after it. When there is none it returns false and
// leaves the list as it was, which lets mergeUsingMatches fall back to the left window's word.
bool ChunkMerger::popSeamWord(std::vector<DecodedToken>& tokens, const TokenIdSet& safeIds) {
    for (std::size_t i = tokens.size(); i > 0; --i) {
        if (safeIds.contains(tokens[i - 1].token)) {
            tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i - 1), tokens.end());
            return true;
        }
    }
    return false;
}

namespace {

// The mark is text of its own length in bytes, so it is removed by its size and not as a single
// character.
constexpr std::string_view wordMark = ASRConstants::sentencePieceWordBoundary;

bool startsWord(std::string_view piece) {
    return piece.starts_with(wordMark) || piece.starts_with(' ');
}

// Length in bytes of the well-formed scalar `text` starts (or, backwards, ends) with, and its value;
// 0 for ill-formed bytes, which stop any trimming.
std::pair<char32_t, std::size_t> scalarAt(std::string_view text, bool atEnd) {
    // A UTF-8 scalar takes one to four bytes. A slice that cuts through a longer scalar does not
    // decode to one valid value, so the next length is tried: a two-byte letter fails at 1 and is
    // found at 2.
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
    // Repeats until a pass removes nothing, because spaces and punctuation may be nested. "(Hi)."
    // becomes "Hi)" after one pass and "Hi" after the second. Starting one above the size makes
    // the first pass run even for empty text.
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
    // The result is a view into the caller's text, and is empty when the text holds nothing but
    // punctuation and spaces.
    return text;
}

// A run of tokens that forms one written word, including punctuation attached to its end.
struct Word {
    std::vector<DecodedToken> tokens;
    // The text without surrounding punctuation, used for comparing words.
    std::string core;
    // Frame of the word's first token.
    std::int64_t startTimestamp = 0;
    bool endsSentence = false;
};

// Words are split at word marks or leading spaces alone, not at punctuation as in the safe ids, so
// a comma stays with the word before it.
std::vector<Word> seamWords(const std::vector<DecodedToken>& tokens, const Vocabulary& vocabulary) {
    std::vector<Word> words;
    std::vector<std::string> texts;
    for (const DecodedToken& token : tokens) {
        const auto entry = vocabulary.find(token.token);
        // An id without a vocabulary entry adds no text, but its token stays in the current word
        // and is not lost.
        const std::string_view piece = entry == vocabulary.end() ? std::string_view{} : entry->second;
        // The first token opens a word even without a mark, so words.back() below is valid.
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
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i].core = std::string(wordCore(texts[i]));
        // Looks at the untrimmed text, since the core has lost its punctuation: "Done." ends a
        // sentence although its core is "Done". The four marks are ASCII, so comparing the last
        // byte is enough in UTF-8.
        words[i].endsSentence =
            !texts[i].empty() && std::string_view(".?!:").find(texts[i].back()) != std::string_view::npos;
    }
    return words;
}

} // namespace

std::vector<DecodedToken> ChunkMerger::collapseSeamWordDuplicates(const std::vector<DecodedToken>& tokens,
                                                                  const Vocabulary& vocabulary) const {
    if (vocabulary.empty() || tokens.size() < 2) {
        return tokens;
    }
    // Two forms of one word must start within the overlap length of each other, here turned into
    // frames.
    const auto seamFrames = std::llround(overlapSeconds_ / ASRConstants::secondsPerEncoderFrame);
    std::vector<Word> words = seamWords(tokens, vocabulary);
    std::vector<bool> dropped(words.size(), false);
    // The last word still standing, which the next word is compared with.
    std::optional<std::size_t> reference;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Word& current = words[i];
        bool duplicate = false;
        if (reference) {
            const Word& earlier = words[*reference];
            const auto firstScalar = scalarAt(current.core, false);
            // The cores must differ as written and agree in lower case, so a genuine repeat such
            // as "had had" is kept. A word after a sentence end is also kept, because its capital
            // is expected there.
            duplicate = !earlier.core.empty() && !current.core.empty() && earlier.core != current.core &&
                        platform::lowercased(earlier.core) == platform::lowercased(current.core) &&
                        firstScalar.second > 0 && platform::isLetter(firstScalar.first) &&
                        !earlier.endsSentence &&
                        current.startTimestamp - earlier.startTimestamp <= seamFrames;
        }
        if (!duplicate) {
            // After a non-duplicate the comparison moves on, so words with another word between
            // them are not collapsed.
            reference = i;
        } else if (current.core != platform::lowercased(current.core)) {
            // "and And" loses the second word, and so does "And AND", where neither is lower case.
            // The reference stays, so a third variant is compared with the same survivor.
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
            // Words are copied or left out whole, so punctuation attached to a dropped word goes
            // with it.
            result.insert(result.end(), words[i].tokens.begin(), words[i].tokens.end());
        }
    }
    return result;
}

bool ChunkMerger::isSpliceSafePiece(std::string_view piece) {
    const auto scalars = platform::codePoints(piece);
    return std::all_of(scalars.begin(), scalars.end(), [](char32_t scalar) {
        return platform::isPunctuation(scalar) || platform::isSymbol(scalar);
    });
}

std::optional<ChunkMerger::TokenIdSet> ChunkMerger::spliceSafeTokenIds(const Vocabulary& vocabulary) {
    // No set is returned instead of an empty one: an empty set would make each token look like the
    // inside of a word, while an absent one turns the word rules off.
    if (vocabulary.empty()) {
        return std::nullopt;
    }
    TokenIdSet ids;
    for (const auto& [id, piece] : vocabulary) {
        // The empty piece must be excluded here because isSpliceSafePiece accepts it, though it
        // marks no place to cut.
        if (!piece.empty() && (startsWord(piece) || isSpliceSafePiece(piece))) {
            ids.insert(id);
        }
    }
    return ids;
}

std::optional<ChunkMerger::CaseVariantMap>
ChunkMerger::caseVariantCanonicalIds(const Vocabulary& vocabulary) {
    if (vocabulary.empty()) {
        return std::nullopt;
    }
    // Ids whose pieces become equal in lower case. The word mark is part of the piece, so a word
    // start and the same letters inside a word form separate groups.
    struct Group {
        std::vector<int> ids;
        std::optional<int> smallestLowerCase;
    };
    std::map<std::string, Group> groups;
    for (const auto& [id, piece] : vocabulary) {
        std::string lower = platform::lowercased(piece);
        // Must be computed before `lower` is moved into the map key.
        const bool isLowerCase = lower == piece;
        Group& group = groups[std::move(lower)];
        group.ids.push_back(id);
        if (isLowerCase && (!group.smallestLowerCase || id < *group.smallestLowerCase)) {
            group.smallestLowerCase = id;
        }
    }
    CaseVariantMap canonical;
    for (const auto& [lower, group] : groups) {
        // A piece without variants needs no entry, since sameToken compares equal ids first.
        if (group.ids.size() < 2) {
            continue;
        }
        // The smallest candidate, so the choice never depends on the vocabulary's iteration order.
        const int target =
            group.smallestLowerCase.value_or(*std::min_element(group.ids.begin(), group.ids.end()));
        // The target is mapped to itself as well, because sameToken requires both ids in the map.
        // If 12 is "The", 40 "the" and 55 "THE", all three map to 40; without 40, the other two
        // map to 12.
        for (int id : group.ids) {
            canonical[id] = target;
        }
    }
    if (canonical.empty()) {
        return std::nullopt;
    }
    return canonical;
}

std::vector<DecodedToken> ChunkMerger::enforceMonotonicTimestamps(std::vector<DecodedToken> tokens) {
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        // Compares with the predecessor after it was raised, so 10, 14, 12, 13 becomes 10, 14, 14,
        // 14.
        tokens[i].timestamp = std::max(tokens[i].timestamp, tokens[i - 1].timestamp);
    }
    return tokens;
}

} // namespace sonqua
