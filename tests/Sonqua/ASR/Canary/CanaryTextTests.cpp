/*
 * Checks the last two steps of decoding: choosing a token id from logits and turning ids into
 * text. Logits are filled in by hand, and the vocabulary is a small JSON file read by a real
 * Tokenizer.
 */
#include "Sonqua/ASR/Canary/CanaryText.h"

#include <cstdint>
#include <fstream>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/MultiArray.h"
#include "Sonqua/Shared/Tokenizer.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

TEST(CanaryTextTests, ArgmaxTakesTheFirstStrictlyLargest) {
    const auto halves = MultiArray::make({1, 4}, MultiArrayDataType::float16);
    // Zero, the smallest subnormal twice, then zero again: exact widening tells them apart.
    const std::vector<std::uint16_t> bits{0x0000, 0x0001, 0x0001, 0x0000};
    std::copy(bits.begin(), bits.end(), halves->data<std::uint16_t>());
    // Indices 1 and 2 tie, and the earlier one wins.
    EXPECT_EQ(CanaryText::argmax(*halves), 1);

    const auto nans = MultiArray::make({1, 3}, MultiArrayDataType::float32);
    std::fill_n(nans->data<float>(), 3, std::numeric_limits<float>::quiet_NaN());
    // No comparison with NaN holds, so index 0 stands.
    EXPECT_EQ(CanaryText::argmax(*nans), 0);
    nans->data<float>()[2] = -1.0f;
    // An ordinary number displaces NaN even when negative.
    EXPECT_EQ(CanaryText::argmax(*nans), 2);
}

TEST(CanaryTextTests, DetokenizeDropsSpecialTokens) {
    tamsel::testing::TemporaryDirectory folder;
    std::ofstream(folder.path() / "vocab.json")
        << R"({"1": "\u2581hello", "2": "<|en|>", "3": "\u2581world", "4": "<|pnc|>"})";
    const Tokenizer tokenizer(folder.path() / "vocab.json");
    EXPECT_EQ(CanaryText::detokenize(std::vector<int>{1, 2, 3}, tokenizer), "hello world");
    // Id 9 has no piece in the vocabulary and is left out like the special ones.
    EXPECT_EQ(CanaryText::detokenize(std::vector<int>{4, 2, 1, 9}, tokenizer), "hello");
    EXPECT_EQ(CanaryText::detokenize(std::vector<int>{}, tokenizer), "");
}

} // namespace
} // namespace sonqua
