/*
 * Checks that whole numbers become English words, that both ends of the 64-bit range still give
 * text, and that four threads can ask for words at the same time. The answer is an optional, so a
 * number that could not be spelled fails the comparison with the expected words.
 */
#include "Platform/Text/NumberSpellOut.h"

#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(NumberSpellOutTests, SpellsWholeNumbersInEnglishWords) {
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {0, "zero"},
        {21, "twenty-one"},
        {105, "one hundred five"},
        {1234, "one thousand two hundred thirty-four"},
        {-5, "minus five"},
        {2'000'000, "two million"},
    };
    for (const auto& [value, words] : cases) {
        EXPECT_EQ(NumberSpellOut::spellOut(value), words) << value;
    }
}

TEST(NumberSpellOutTests, TheExtremesStillGiveText) {
    EXPECT_TRUE(NumberSpellOut::spellOut(std::numeric_limits<std::int64_t>::max()).has_value());
    // The smallest value has no positive counterpart in 64 bits, so negating it first would
    // overflow. Only the presence of text is checked, not its wording.
    EXPECT_TRUE(NumberSpellOut::spellOut(std::numeric_limits<std::int64_t>::min()).has_value());
}

TEST(NumberSpellOutTests, ThreadsSpellAtTheSameTime) {
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so no lock is needed. The vector has its full size
    // before the first thread starts and is never resized.
    std::vector<int> wrong(4, 0);
    for (std::size_t thread = 0; thread < wrong.size(); ++thread) {
        threads.emplace_back([&wrong, thread] {
            for (int round = 0; round < 500; ++round) {
                if (NumberSpellOut::spellOut(1234) != "one thousand two hundred thirty-four") {
                    ++wrong[thread];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

} // namespace
} // namespace platform
