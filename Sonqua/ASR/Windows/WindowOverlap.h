#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "Sonqua/ASR/Decoding/SequenceMatcher.h"

// A new stream window often begins by repeating the last tokens already accepted. These searches find
// that repeated stretch so it can be removed from the front of the window's tokens: first an exact
// overlap of the accepted text's end with the window's start, else a repeated run a little further in.
namespace sonqua::WindowOverlap {

// The longest L in [2, min(maxOverlap, both lengths)] for which the last L elements of `previous`
// match the first L of `current` pairwise; a single element is never an overlap.
template <class Element, class Matcher>
std::optional<SequenceMatch> findSuffixPrefixMatch(std::span<const Element> previous,
                                                   std::span<const Element> current, std::int64_t maxOverlap,
                                                   Matcher&& matcher) {
    const auto p = static_cast<std::int64_t>(previous.size());
    const auto c = static_cast<std::int64_t>(current.size());
    const std::int64_t a = std::min(p, maxOverlap);
    const std::int64_t b = std::min(c, maxOverlap);
    if (a < 2 || b < 2) {
        return std::nullopt;
    }
    for (std::int64_t length = std::min(a, b); length >= 2; --length) {
        bool all = true;
        for (std::int64_t i = 0; i < length && all; ++i) {
            all = matcher(previous[static_cast<std::size_t>(p - length + i)],
                          current[static_cast<std::size_t>(i)]);
        }
        if (all) {
            return SequenceMatch{p - length, 0, length};
        }
    }
    return std::nullopt;
}

// A run of at least 2 elements shared by the last `maxSearchLength` elements of `previous` and
// `current`, starting at one of the first `boundarySearchFrames` positions of `current` (positions,
// despite the name). Longer runs first, then the smallest start in `previous`, then in `current`.
// `maxSearchLength` must be at least 2 and `boundarySearchFrames` at least 0.
template <class Element, class Matcher>
std::optional<SequenceMatch> findBoundedSubstringMatch(std::span<const Element> previous,
                                                       std::span<const Element> current,
                                                       std::int64_t maxSearchLength,
                                                       std::int64_t boundarySearchFrames, Matcher&& matcher) {
    const auto p = static_cast<std::int64_t>(previous.size());
    const auto c = static_cast<std::int64_t>(current.size());
    if (p < 2 || c < 2) {
        return std::nullopt;
    }
    const std::int64_t leftLow = std::max<std::int64_t>(0, p - maxSearchLength);
    for (std::int64_t length = std::min(c, maxSearchLength); length >= 2; --length) {
        for (std::int64_t left = leftLow; left <= p - length; ++left) {
            const std::int64_t rightEnd = std::min(c - length + 1, boundarySearchFrames);
            for (std::int64_t right = 0; right < rightEnd; ++right) {
                bool all = true;
                for (std::int64_t i = 0; i < length && all; ++i) {
                    all = matcher(previous[static_cast<std::size_t>(left + i)],
                                  current[static_cast<std::size_t>(right + i)]);
                }
                if (all) {
                    return SequenceMatch{left, right, length};
                }
            }
        }
    }
    return std::nullopt;
}

// A token with its global encoder frame, −1 when the frame is unknown.
struct TimedToken {
    std::int64_t id = 0;
    std::int64_t timestamp = -1;
};

struct Deduplication {
    std::vector<int> deduped;
    // Tokens removed from the front of the window's tokens.
    std::int64_t removedCount = 0;

    friend bool operator==(const Deduplication&, const Deduplication&) = default;
};

// `current` without the front that repeats `previous`: a punctuation token repeated right at the seam,
// then an exact overlap of at most `maxOverlap` tokens, else a repeated run (and everything before it)
// among the first `boundarySearchFrames` window tokens. Two tokens match when their ids agree and
// their frames lie within `frameTolerance` of each other or one is unknown; frames count only when a
// list has one per token. Logs what it found at debug level under "ASR".
Deduplication removeDuplicateTokenSequence(std::span<const int> previous, std::span<const int> current,
                                           std::int64_t maxOverlap,
                                           std::optional<std::span<const std::int64_t>> previousTimestamps,
                                           std::optional<std::span<const std::int64_t>> currentTimestamps,
                                           std::int64_t frameTolerance,
                                           const std::optional<std::unordered_set<int>>& punctuationTokens,
                                           std::int64_t boundarySearchFrames);

} // namespace sonqua::WindowOverlap
