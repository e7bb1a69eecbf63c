/*
 * Checks how a window's tokens are stripped of what repeats the tokens already accepted, and tests
 * the two searches behind it directly. An exact search compares the end of the accepted tokens
 * with the start of the window; a second, bounded one looks for a shared run further inside. The
 * main table goes through the combined function, with and without frames, while the last test pins
 * down the searches' tie-breaking and log messages.
 */
#include "Sonqua/ASR/Windows/WindowOverlap.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "tests/Sonqua/ASR/RecognizerLog.h"

namespace {

namespace overlap = sonqua::WindowOverlap;
using Ids = std::vector<int>;
using Frames = std::vector<std::int64_t>;

std::vector<int> range(int from, int count) {
    std::vector<int> ids(static_cast<std::size_t>(count));
    std::iota(ids.begin(), ids.end(), from);
    return ids;
}

Ids concat(Ids a, const Ids& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(WindowOverlapTest, RemovesTheWindowsRepeatOfTheAcceptedTokens) {
    // The expected value holds the tokens left in the window, then the number removed from its
    // front.
    struct Case {
        const char* name;
        Ids previous;
        Ids current;
        std::optional<Frames> previousFrames;
        std::optional<Frames> currentFrames;
        std::int64_t tolerance;
        overlap::Deduplication expected;
    };
    const Ids thirteen = range(100, 13);
    // Frames, where both sides are known, must lie within the tolerance: 100 and 110 match at 10,
    // 100 and 111 do not. The 13-token repeat exceeds the exact search's limit of 12 and is left
    // to the bounded one. That one looks at window positions 0 to 19, so a 5-token run at 19
    // removes 19 + 5 = 24 tokens, and the same run at 20 removes none.
    const Case cases[] = {
        {"repeated punctuation at the seam", {4, 17, 9}, {9, 30, 31}, {}, {}, 25, {{30, 31}, 1}},
        {"an exact overlap",
         {1, 11, 12, 13},
         {11, 12, 13, 40},
         Frames{1, 10, 11, 12},
         Frames{10, 11, 12, 13},
         25,
         {{40}, 3}},
        {"one repeated token is no overlap", {1, 2, 5}, {5, 6}, {}, {}, 25, {{5, 6}, 0}},
        {"frames 10 apart match with tolerance 10",
         {1, 2},
         {1, 2, 3},
         Frames{100, 101},
         Frames{110, 111, 112},
         10,
         {{3}, 2}},
        {"frames 11 apart do not",
         {1, 2},
         {1, 2, 3},
         Frames{100, 101},
         Frames{111, 112, 113},
         10,
         {{1, 2, 3}, 0}},
        {"an unknown frame matches any",
         {1, 2},
         {1, 2, 3},
         Frames{-1, 101},
         Frames{500, 111, 113},
         10,
         {{3}, 2}},
        {"frames that do not fit the tokens are unknown",
         {1, 2},
         {1, 2, 3},
         Frames{100},
         Frames{500, 600, 700},
         10,
         {{3}, 2}},
        {"a 13-token repeat beyond the exact search",
         concat({1, 2}, thirteen),
         concat(thirteen, {7, 8}),
         {},
         {},
         25,
         {{7, 8}, 13}},
        {"a run at window position 19 takes everything before it",
         concat({1}, range(200, 5)),
         concat(range(300, 19), range(200, 5)),
         {},
         {},
         25,
         {{}, 24}},
        {"a run at window position 20 is not found",
         concat({1}, range(200, 5)),
         concat(range(300, 20), range(200, 5)),
         {},
         {},
         25,
         {concat(range(300, 20), range(200, 5)), 0}},
        {"a single accepted token is matched by neither search", {5}, {5, 6, 7}, {}, {}, 25, {{5, 6, 7}, 0}},
        {"empty lists leave the window alone", {}, {1, 2}, {}, {}, 25, {{1, 2}, 0}},
    };
    // Token 9 is the punctuation of the first case. It is why a single repeated 9 is removed
    // there, whereas the single repeated 5 stays.
    const std::optional<std::unordered_set<int>> punctuation{{9}};
    for (const Case& c : cases) {
        // The span refers to the case's own vector without copying it. Taking the optional by
        // reference matters: a by-value parameter would be gone before the span is used.
        const auto span = [](const std::optional<Frames>& frames) {
            return frames ? std::optional<std::span<const std::int64_t>>(*frames) : std::nullopt;
        };
        EXPECT_EQ(overlap::removeDuplicateTokenSequence(c.previous, c.current, 12, span(c.previousFrames),
                                                        span(c.currentFrames), c.tolerance, punctuation, 20),
                  c.expected)
            << c.name;
    }
}

TEST(WindowOverlapTest, TheSearchesPreferLongerRunsThenEarlierStartsAndLogWhatTheyFound) {
    const auto equal = [](int a, int b) { return a == b; };
    const Ids previous{1, 2, 1, 2, 3};
    // The run 1, 2 occurs in the accepted tokens at 0 and at 2, and the earlier start wins. A
    // match reads as start in the accepted tokens, start in the window, length.
    EXPECT_EQ((overlap::findBoundedSubstringMatch<int>(previous, Ids{9, 1, 2, 9}, 15, 20, equal)),
              (sonqua::SequenceMatch{0, 1, 2}));
    EXPECT_EQ((overlap::findSuffixPrefixMatch<int>(previous, Ids{2, 3, 4}, 12, equal)),
              (sonqua::SequenceMatch{3, 0, 2}));
    // The shared 3 is a run of one, and the exact search wants at least two.
    EXPECT_EQ((overlap::findSuffixPrefixMatch<int>(previous, Ids{3, 4}, 12, equal)), std::nullopt);

    // The log must exist before the two calls. The first call is settled by the exact search; in
    // the second the leading 9 defeats it, and the bounded search finds 2, 3 at position 1.
    tamsel::testing::RecognizerLog log("ASR");
    overlap::removeDuplicateTokenSequence(Ids{1, 2, 3}, Ids{2, 3, 4}, 12, {}, {}, 25, {}, 20);
    overlap::removeDuplicateTokenSequence(Ids{1, 2, 3}, Ids{9, 2, 3, 4}, 12, {}, {}, 25, {}, 20);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "Found exact suffix-prefix overlap of length 2",
                                  "Found duplicate sequence length=2 at currStart=1 (boundarySearch=20)",
                              }));
}

} // namespace

namespace sonqua::WindowOverlap {
// Placed in the type's namespace so that GoogleTest finds it through argument-dependent lookup.
// Tokens 30 and 31 with one removed print as "([30 31 ], 1)".
void PrintTo(const Deduplication& value, std::ostream* out) {
    *out << "([";
    for (const int id : value.deduped)
        *out << id << " ";
    *out << "], " << value.removedCount << ")";
}
} // namespace sonqua::WindowOverlap
