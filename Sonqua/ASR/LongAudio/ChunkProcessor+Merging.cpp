/*
 * Joins the token lists of two neighbouring windows into one, without repeating the speech that
 * both windows decoded. mergeChunks concatenates lists that do not overlap in time; otherwise it
 * aligns them by token id and start time, first as one contiguous run, then as a longest common
 * subsequence. mergeUsingMatches stitches the lists along that alignment, while mergeAtMidpoint
 * cuts both by time when there is too little to align. Given a set of splice-safe ids, both
 * stitching paths move the seam towards a word start. Each list has to be in time order, since its
 * span is read from its first and last tokens.
 */
#include <algorithm>
#include <cmath>

#include "Sonqua/ASR/Decoding/SequenceMatcher.h"
#include "Sonqua/ASR/LongAudio/ChunkProcessor.h"
#include "Sonqua/Shared/ASRConstants.h"

namespace sonqua {

namespace {

// Timestamps count encoder frames from the start of the recording, so tokens from different
// windows compare directly.
double startTime(const DecodedToken& token) {
    return static_cast<double>(token.timestamp) * ASRConstants::secondsPerEncoderFrame;
}

// A token is taken to last exactly one frame here; its own duration field plays no part in the
// merge.
double endTime(const DecodedToken& token) {
    return startTime(token) + ASRConstants::secondsPerEncoderFrame;
}

bool contains(const std::optional<ChunkProcessor::TokenIdSet>& set, int token) {
    return set && set->contains(token);
}

// Copies the half-open range [from, to). An empty or reversed range adds nothing, so callers need
// no check of their own, but `to` must not exceed the list's size.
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

} // namespace

std::vector<DecodedToken>
ChunkProcessor::mergeChunks(const std::vector<DecodedToken>& left, const std::vector<DecodedToken>& right,
                            const std::optional<TokenIdSet>& spliceSafeTokenIds,
                            const std::optional<CaseVariantMap>& caseVariantIds) const {
    if (left.empty()) {
        return right;
    }
    if (right.empty()) {
        return left;
    }
    // With the left list's last token at frame 90 and the right list's first at frame 95, the
    // spans are disjoint and the lists are simply concatenated. With both at frame 90 they overlap
    // and must be aligned.
    const double leftEnd = endTime(left.back());
    const double rightStart = startTime(right.front());
    if (leftEnd <= rightStart) {
        std::vector<DecodedToken> result = left;
        appendFrom(result, right, 0);
        return result;
    }

    // Candidates reach overlapSeconds_ beyond the shared span on either side, since the two
    // windows may time the same word differently. With a right start of 10 s and an overlap of 2
    // s, left tokens ending after 8 s qualify. Each candidate keeps its index in the full list,
    // which mergeUsingMatches needs later.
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
    if (overlapLeft.size() < 2 || overlapRight.size() < 2) {
        return mergeAtMidpoint(left, right, leftEnd, rightStart, spliceSafeTokenIds);
    }

    // Equal tokens match only when their starts differ by less than half the overlap, so a word
    // repeated later in the speech is not taken for the same one. An overlap of 2 s allows less
    // than 1 s.
    const double tolerance = overlapSeconds_ / 2;
    const auto matches = [&](const IndexedToken& a, const IndexedToken& b) {
        bool sameToken = a.token.token == b.token.token;
        // Ids that differ only in letter case share a canonical id and count as equal. An id
        // missing from the map matches only itself.
        if (!sameToken && caseVariantIds) {
            const auto first = caseVariantIds->find(a.token.token);
            const auto second = caseVariantIds->find(b.token.token);
            sameToken = first != caseVariantIds->end() && second != caseVariantIds->end() &&
                        first->second == second->second;
        }
        return sameToken && std::abs(a.start - b.start) < tolerance;
    };

    // The longest contiguous run of matches; the first found wins among equally long ones.
    std::size_t runLeft = 0;
    std::size_t runRight = 0;
    std::size_t runLength = 0;
    // Tries each pair of starting points and extends it while tokens match. For left ids 5 6 7 8
    // and right ids 6 7 9, with close times, the best run starts at left 1 and right 0 and has
    // length 2.
    for (std::size_t j = 0; j < overlapLeft.size(); ++j) {
        for (std::size_t p = 0; p < overlapRight.size(); ++p) {
            std::size_t length = 0;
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
    // Half of the left candidates, rounded down, but at least 1: 2 candidates need a run of 1, 5
    // need 2 and 8 need 4. A shorter run is weak evidence, so the subsequence search, which
    // tolerates gaps, decides instead.
    const std::size_t requiredRun = std::max<std::size_t>(overlapLeft.size(), 3) / 2;
    if (runLength >= requiredRun) {
        for (std::size_t k = 0; k < runLength; ++k) {
            pairs.push_back(
                {static_cast<std::int64_t>(runLeft + k), static_cast<std::int64_t>(runRight + k), 1});
        }
    } else {
        pairs =
            SequenceMatcher::findLongestCommonSubsequence<IndexedToken>(overlapLeft, overlapRight, matches);
        if (pairs.empty()) {
            return mergeAtMidpoint(left, right, leftEnd, rightStart, spliceSafeTokenIds);
        }
    }
    return mergeUsingMatches(pairs, overlapLeft, overlapRight, left, right, spliceSafeTokenIds);
}

// `matches` must not be empty, because front() and back() are read unchecked, and its positions
// must rise strictly on both sides.
std::vector<DecodedToken> ChunkProcessor::mergeUsingMatches(
    const std::vector<SequenceMatch>& matches, const std::vector<IndexedToken>& overlapLeft,
    const std::vector<IndexedToken>& overlapRight, const std::vector<DecodedToken>& left,
    const std::vector<DecodedToken>& right, const std::optional<TokenIdSet>& spliceSafeTokenIds) const {
    std::vector<std::size_t> leftPositions;
    std::vector<std::size_t> rightPositions;
    for (const SequenceMatch& match : matches) {
        // Match indices refer to the overlap lists; this turns them back into positions in the
        // full lists.
        leftPositions.push_back(static_cast<std::size_t>(overlapLeft[match.leftStartIndex].index));
        rightPositions.push_back(static_cast<std::size_t>(overlapRight[match.rightStartIndex].index));
    }

    std::vector<DecodedToken> result;
    // Up to the first match the left list wins; what the right one decoded before it is dropped.
    append(result, left, 0, leftPositions.front());
    for (std::size_t i = 0; i < leftPositions.size(); ++i) {
        result.push_back(left[leftPositions[i]]);
        if (i + 1 == leftPositions.size()) {
            break;
        }
        // Between two matches the side that decoded more tokens wins; the left one on a tie.
        const std::size_t leftCount = leftPositions[i + 1] - leftPositions[i] - 1;
        // Unsigned arithmetic that relies on rising positions. With left matches at 4 and 6 and
        // right ones at 1 and 4, the counts are 1 and 2, so right tokens 2 and 3 fill the gap.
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
    // Without a set any token may follow the seam; with one, the right list can go on directly
    // only if its next token is splice-safe.
    if (!spliceSafeTokenIds || spliceSafeTokenIds->contains(right[tail].token)) {
        appendFrom(result, right, tail);
        return result;
    }
    // The right window's next token continues the word that began at or before the last match:
    // take that whole word from the right window.
    const std::optional<std::size_t> seamWord = wordInitialIndex(right, lastRight, *spliceSafeTokenIds);
    // The order matters: popSeamWord changes `result`, so it runs only once the right list is
    // known to hold the word's beginning. If it finds no word start it leaves `result` untouched
    // for the fallback below.
    if (seamWord && popSeamWord(result, *spliceSafeTokenIds)) {
        appendFrom(result, right, *seamWord);
        return result;
    }
    // Otherwise finish the word from the left window and go on at the right window's next word.
    std::size_t position = lastLeft + 1;
    for (; position < left.size() && !spliceSafeTokenIds->contains(left[position].token); ++position) {
        result.push_back(left[position]);
    }
    std::size_t next = tail;
    while (next < right.size() && !spliceSafeTokenIds->contains(right[next].token)) {
        ++next;
    }
    // When the right list has no further word start, its remainder is appended from `tail` rather
    // than lost.
    appendFrom(result, right, next < right.size() ? next : tail);
    return result;
}

std::vector<DecodedToken>
ChunkProcessor::mergeAtMidpoint(const std::vector<DecodedToken>& left, const std::vector<DecodedToken>& right,
                                double leftEnd, double rightStart,
                                const std::optional<TokenIdSet>& spliceSafeTokenIds) const {
    // A left end of 12 s and a right start of 10 s give a cut at 11 s: left tokens starting before
    // it stay, and right tokens starting at or after it follow.
    const double midpoint = (leftEnd + rightStart) / 2;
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
            while (leftCut < left.size() && !contains(spliceSafeTokenIds, left[leftCut].token)) {
                ++leftCut;
            }
        }
        // Searches on a copy, so that rightCut keeps its time-based value when no splice-safe
        // token follows.
        std::size_t next = rightCut;
        while (next < right.size() && !contains(spliceSafeTokenIds, right[next].token)) {
            ++next;
        }
        if (next < right.size()) {
            rightCut = next;
        }
    }
    std::vector<DecodedToken> result;
    append(result, left, 0, leftCut);
    appendFrom(result, right, rightCut);
    return result;
}

// Walks back from `endingAt`, inclusive, to the nearest splice-safe token. The counter stays one
// above the index, so the unsigned loop can end at zero; the clamp keeps an `endingAt` past the
// end in range.
std::optional<std::size_t> ChunkProcessor::wordInitialIndex(const std::vector<DecodedToken>& tokens,
                                                            std::size_t endingAt, const TokenIdSet& safeIds) {
    for (std::size_t i = std::min(endingAt + 1, tokens.size()); i > 0; --i) {
        if (safeIds.contains(tokens[i - 1].token)) {
            return i - 1;
        }
    }
    return std::nullopt;
}

// Removes everything from the last splice-safe token onwards, and reports false without changing
// the list when there is none.
bool ChunkProcessor::popSeamWord(std::vector<DecodedToken>& tokens, const TokenIdSet& safeIds) {
    for (std::size_t i = tokens.size(); i > 0; --i) {
        if (safeIds.contains(tokens[i - 1].token)) {
            tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i - 1), tokens.end());
            return true;
        }
    }
    return false;
}

} // namespace sonqua
