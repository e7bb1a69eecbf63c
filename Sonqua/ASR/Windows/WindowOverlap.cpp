/*
 * Removes from the start of one window's tokens what the previous window already ended with. A
 * repeated punctuation token goes first, then a suffix-prefix match is tried, and a bounded search
 * follows only if that finds nothing. Tokens are compared by id and, where both frames are known,
 * by how close they are. The result holds the remaining tokens and the number taken from the
 * front.
 */
#include "Sonqua/ASR/Windows/WindowOverlap.h"

#include <cstdlib>
#include <fmt/format.h>

#include "Sonqua/Shared/AppLogger.h"

namespace sonqua::WindowOverlap {
namespace {

constexpr std::int64_t boundedSearchTokens = 15;

std::vector<TimedToken> timed(std::span<const int> tokens,
                              std::optional<std::span<const std::int64_t>> timestamps) {
    // Frames are used only when there is one per token. Otherwise each token gets -1, which the
    // matcher reads as unknown and then compares ids alone.
    const bool withFrames = timestamps && timestamps->size() == tokens.size();
    std::vector<TimedToken> result;
    result.reserve(tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        result.push_back({tokens[i], withFrames ? (*timestamps)[i] : -1});
    }
    return result;
}

} // namespace

Deduplication removeDuplicateTokenSequence(std::span<const int> previous, std::span<const int> current,
                                           std::int64_t maxOverlap,
                                           std::optional<std::span<const std::int64_t>> previousTimestamps,
                                           std::optional<std::span<const std::int64_t>> currentTimestamps,
                                           std::int64_t frameTolerance,
                                           const std::optional<std::unordered_set<int>>& punctuationTokens,
                                           std::int64_t boundarySearchFrames) {
    Deduplication result{{current.begin(), current.end()}, 0};
    if (previous.empty() || current.empty()) {
        return result;
    }
    if (punctuationTokens && previous.back() == current.front() &&
        punctuationTokens->contains(current.front())) {
        current = current.subspan(1);
        // The timestamps must lose their first entry too. Otherwise they would be one longer than
        // the tokens, and timed() would ignore them all.
        if (currentTimestamps && !currentTimestamps->empty()) {
            currentTimestamps = currentTimestamps->subspan(1);
        }
        result.removedCount = 1;
    }
    // With a tolerance of 12, equal ids at frames 100 and 110 match, while 100 and 120 do not.
    const auto matcher = [frameTolerance](const TimedToken& a, const TimedToken& b) {
        return a.id == b.id &&
               (a.timestamp < 0 || b.timestamp < 0 || std::abs(a.timestamp - b.timestamp) <= frameTolerance);
    };
    const std::vector<TimedToken> left = timed(previous, previousTimestamps);
    const std::vector<TimedToken> right = timed(current, currentTimestamps);
    const AppLogger logger("ASR");
    std::int64_t removed = 0;
    if (const auto overlap = findSuffixPrefixMatch<TimedToken>(left, right, maxOverlap, matcher)) {
        logger.debug(fmt::format("Found exact suffix-prefix overlap of length {}", overlap->length));
        removed = overlap->length;
    } else if (const auto run = findBoundedSubstringMatch<TimedToken>(
                   left, right,
                   std::min<std::int64_t>(static_cast<std::int64_t>(previous.size()), boundedSearchTokens),
                   boundarySearchFrames, matcher)) {
        logger.debug(fmt::format("Found duplicate sequence length={} at currStart={} (boundarySearch={})",
                                 run->length, run->rightStartIndex, boundarySearchFrames));
        // Tokens ahead of the run go as well: a run of 4 starting at index 2 removes 6.
        removed = run->rightStartIndex + run->length;
    }
    // `removed` counts from the already shortened `current`, so a dropped punctuation token is
    // added on top: 1 and 6 give 7.
    result.removedCount += removed;
    result.deduped.assign(current.begin() + static_cast<std::ptrdiff_t>(removed), current.end());
    return result;
}

} // namespace sonqua::WindowOverlap
