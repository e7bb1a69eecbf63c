#include "Sonqua/Vocabulary/CtcDecoding.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/Vocabulary/ARPALanguageModel.h"
#include "Sonqua/Vocabulary/CtcBeamSearch.h"

namespace sonqua {
namespace {

using Frames = std::vector<std::vector<float>>;
using platform::MultiArray;
using platform::MultiArrayDataType;
constexpr float decodingInfinity = std::numeric_limits<float>::infinity();

// ids a = 0 ("▁a"), b = 1 ("b"), blank = 2.
const std::map<int, std::string> letterPieces{{0, "\u2581a"}, {1, "b"}};

// A frame in which `best` has probability 0.9 and the others share the rest.
std::vector<float> peakedFrame(int best, std::size_t classes = 3) {
    std::vector<float> frame(classes, std::log(0.1f / static_cast<float>(classes - 1)));
    frame[static_cast<std::size_t>(best)] = std::log(0.9f);
    return frame;
}

Frames peakedFrames(const std::vector<int>& best, std::size_t classes = 3) {
    Frames frames;
    for (const int id : best) {
        frames.push_back(peakedFrame(id, classes));
    }
    return frames;
}

// [1, T, V] float16 with every row padded, so that a reader must honour the strides.
std::shared_ptr<MultiArray> paddedHalfArray(const Frames& frames) {
    const std::size_t classes = frames.front().size();
    const std::size_t rowStride = classes + 2;
    auto storage = MultiArray::make({1, frames.size(), rowStride}, MultiArrayDataType::float16);
    std::uint16_t* data = storage->data<std::uint16_t>();
    std::fill_n(data, storage->count(), platform::floatToHalf(50.0f));
    for (std::size_t t = 0; t < frames.size(); ++t) {
        for (std::size_t c = 0; c < classes; ++c) {
            data[t * rowStride + c] = platform::floatToHalf(frames[t][c]);
        }
    }
    return MultiArray::view(*storage, 0, {1, frames.size(), classes},
                            {frames.size() * rowStride, rowStride, 1});
}

TEST(CtcDecodingTest, TokenIdsBecomeWords) {
    const std::map<int, std::string> vocabulary{
        {0, "\u2581ab"}, {1, "c"}, {2, "\u2581d"}, {3, "\u2581"}, {4, "\t"}};
    struct Case {
        std::vector<int> ids;
        std::string text;
    };
    const Case cases[] = {
        {{0, 1, 2}, "abc d"},
        // A final lone marker leaves no trailing space; tabs at the ends go too.
        {{0, 3}, "ab"},
        {{4, 0, 4}, "ab"},
        // Ids without a piece are skipped.
        {{0, 99, 1}, "abc"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeCtcTokenIds(c.ids, vocabulary), c.text);
    }
}

TEST(CtcDecodingTest, GreedyDecodingCollapsesRepeatsUnlessABlankSeparatesThem) {
    struct Case {
        Frames frames;
        std::string text;
    };
    const Case cases[] = {
        {peakedFrames({0, 0, 2, 0, 1, 1}), "a ab"},
        {peakedFrames({0, 0, 0}), "a"},
        // An empty frame is skipped and separates nothing.
        {{peakedFrame(0), {}, peakedFrame(0)}, "a"},
        // Equal values: the lowest id.
        {{{-1.0f, -1.0f, -2.0f}}, "a"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ctcGreedyDecode(c.frames, letterPieces, 2), c.text);
        if (!c.frames.empty() && !c.frames[1 % c.frames.size()].empty()) {
            EXPECT_EQ(ctcGreedyDecode(*paddedHalfArray(c.frames), letterPieces, 2), c.text);
        }
    }
    // Only [batch, frames, vocabulary] arrays decode.
    EXPECT_EQ(ctcGreedyDecode(*MultiArray::make({3, 3}, MultiArrayDataType::float32), letterPieces, 2), "");
}

TEST(CtcDecodingTest, ABeamOfOneFollowsTheBestPrefix) {
    const Frames frames = peakedFrames({0, 0, 2, 0, 1, 1});
    EXPECT_EQ(ctcBeamSearch(frames, letterPieces, nullptr, 1, 0, 0, 2, 2), "a ab");
    EXPECT_EQ(ctcBeamSearch(*paddedHalfArray(frames), letterPieces, nullptr, 1, 0, 0, 2, 2), "a ab");
    EXPECT_EQ(ctcBeamSearch(*MultiArray::make({6, 3}, MultiArrayDataType::float32), letterPieces, nullptr, 1,
                            0, 0, 2, 2),
              "");
}

TEST(CtcDecodingTest, ABeamSumsTheAlignmentsOfAPrefix) {
    // Each frame alone prefers the blank, but "a" over both frames is likelier than nothing:
    // 0.4 × 0.4 for silence against 0.3 × 0.3 + 0.3 × 0.4 + 0.4 × 0.3 + 0.3 × 0.3 for "a".
    const Frames frames(2, std::vector<float>{std::log(0.3f), std::log(0.3f), std::log(0.4f)});
    EXPECT_EQ(ctcGreedyDecode(frames, letterPieces, 2), "");
    EXPECT_EQ(ctcBeamSearch(frames, letterPieces, nullptr, 4, 0, 0, 2, 1), "a");
}

TEST(CtcDecodingTest, EachFrameExtendsByItsLikeliestTokensTheLowestIdsFirstOnATie) {
    // 19 tokens "▁t0" … "▁t18" and the blank, 19.
    std::map<int, std::string> vocabulary;
    for (int id = 0; id < 19; ++id) {
        vocabulary.emplace(id, "\u2581t" + std::to_string(id));
    }
    std::vector<float> first(20, -9.0f);
    first[4] = first[9] = first[12] = -0.2f;
    std::vector<float> second(20, -9.0f);
    second[12] = -0.01f;
    // Of the three equal tokens the first frame offers 4 and 9 only; offered 12 as well, "t12"
    // spoken over both frames would win.
    EXPECT_EQ(ctcBeamSearch(Frames{first, second}, vocabulary, nullptr, 8, 0, 0, 19, 2), "t4 t12");
    EXPECT_EQ(ctcBeamSearch(Frames{first, second}, vocabulary, nullptr, 8, 0, 0, 19, 3), "t12");
    EXPECT_EQ(ctcBeamSearch(Frames{first}, vocabulary, nullptr, 8, 0, 0, 19, 1), "t4");
}

TEST(CtcDecodingTest, DegenerateSearches) {
    const Frames frames = peakedFrames({0, 1});
    // No candidates: only blanks extend the beams.
    EXPECT_EQ(ctcBeamSearch(frames, letterPieces, nullptr, 4, 0, 0, 2, 0), "");
    EXPECT_EQ(ctcBeamSearch(frames, letterPieces, nullptr, 0, 0, 0, 2, 2), "");
    EXPECT_EQ(ctcBeamSearch(Frames{}, letterPieces, nullptr, 4, 0, 0, 2, 2), "");
    EXPECT_EQ(ctcBeamSearch(Frames{{}, peakedFrame(0)}, letterPieces, nullptr, 4, 0, 0, 2, 2), "");
}

TEST(CtcDecodingTest, ABlankOutsideTheFrameAndIdsBeyondAShortFrameAreImpossible) {
    const std::map<int, std::string> vocabulary{{0, "\u2581a"}, {1, "\u2581b"}, {2, "\u2581z"}};
    const Frames frames = peakedFrames({2});
    EXPECT_EQ(ctcBeamSearch(frames, vocabulary, nullptr, 2, 0, 0, 2, 2), "");
    // With the blank outside the frame, class 2 is a token like the others.
    EXPECT_EQ(ctcBeamSearch(frames, vocabulary, nullptr, 2, 0, 0, 5, 3), "z");
    // The second frame holds only id 0.
    EXPECT_EQ(ctcBeamSearch(Frames{peakedFrame(1), {std::log(0.9f)}}, vocabulary, nullptr, 2, 0, 0, 2, 2),
              "b a");
}

TEST(CtcDecodingTest, TheLanguageModelScoresAWordOnceItIsComplete) {
    // "▁a", then "b" or "c" alike, then "▁d": the words "ab" and "ac" are told apart only when "▁d"
    // arrives.
    const std::map<int, std::string> vocabulary{{0, "\u2581a"}, {1, "b"}, {2, "c"}, {3, "\u2581d"}};
    const Frames frames{
        peakedFrame(0, 5), {-5.0f, std::log(0.45f), std::log(0.45f), -5.0f, -5.0f}, peakedFrame(3, 5)};
    EXPECT_EQ(ctcBeamSearch(frames, vocabulary, nullptr, 4, 1, 0, 4, 4), "ab d");
    ARPALanguageModel lm;
    lm.unigrams = {{"ab", {-6.0f, 0.0f}}, {"ac", {-1.0f, 0.0f}}, {"d", {-1.0f, 0.0f}}};
    EXPECT_EQ(ctcBeamSearch(frames, vocabulary, &lm, 4, 1, 0, 4, 4), "ac d");

    // The last word is scored at the end, after the one before it; the first with no previous word.
    const std::map<int, std::string> words{{0, "\u2581x"}, {1, "\u2581y"}, {2, "\u2581z"}};
    const Frames ambiguous{{-0.7f, -0.7f, -9.0f, -9.0f}, {-9.0f, -9.0f, -0.01f, -9.0f}};
    ARPALanguageModel bigrams;
    bigrams.unigrams = {{"x", {-1.0f, 0.0f}}, {"y", {-1.0f, 0.0f}}, {"z", {-9.0f, 0.0f}}};
    bigrams.bigrams = {{"y", {{"z", {-0.1f, 0.0f}}}}};
    EXPECT_EQ(ctcBeamSearch(ambiguous, words, &bigrams, 4, 1, 0, 3, 3), "y z");
    // A bigram keyed by an empty previous word plays no part.
    ARPALanguageModel noHistory;
    noHistory.unigrams = {{"x", {-1.0f, 0.0f}}, {"y", {-3.0f, 0.0f}}};
    noHistory.bigrams = {{"", {{"y", {0.0f, 0.0f}}}}};
    EXPECT_EQ(ctcBeamSearch(Frames{ambiguous[0]}, words, &noHistory, 4, 1, 0, 3, 3), "x");
    // A word bonus counts per completed word: it outweighs a likelier silence.
    const Frames quiet{{-0.8f, -9.0f, -9.0f, -0.6f}};
    EXPECT_EQ(ctcBeamSearch(quiet, words, &noHistory, 4, 0, 0, 3, 3), "");
    EXPECT_EQ(ctcBeamSearch(quiet, words, &noHistory, 4, 0, 5, 3, 3), "x");
}

TEST(CtcDecodingTest, LogAddExp) {
    EXPECT_EQ(logAddExp(-decodingInfinity, -decodingInfinity), -decodingInfinity);
    EXPECT_EQ(logAddExp(-decodingInfinity, -2.0f), -2.0f);
    EXPECT_EQ(logAddExp(-2.0f, -decodingInfinity), -2.0f);
    EXPECT_FLOAT_EQ(logAddExp(std::log(0.25f), std::log(0.5f)), std::log(0.75f));
    EXPECT_FLOAT_EQ(logAddExp(-1.0f, -1.0f), -1.0f + std::log(2.0f));
}

} // namespace
} // namespace sonqua
