/*
 * English text is rewritten here into words a speech frontend can read, and the tests check that
 * as tables of input and expected output. Text that no rule fully matches must come back
 * unchanged, so many rows are near misses. Above the rules sits a choice between a grammar's
 * answer and the rules' own result, and the last tests cover the initialism check and the grammar
 * wrapper's language codes.
 */
#include "Sonqua/TTS/Shared/EnglishTextNormalizer.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/TTS/Shared/EnglishInitialisms.h"
#include "Sonqua/TTS/Shared/NemoTextNormalizer.h"

namespace sonqua {
namespace {

// The guillemets in the failure message make an empty input or stray spaces visible.
void expectNormalized(const std::vector<std::pair<std::string, std::string>>& cases) {
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(EnglishTextNormalizer::normalize(input), expected) << "«" << input << "»";
    }
}

TEST(EnglishTextNormalizerTests, ClockTimesWithAMeridiem) {
    // A time is spelt only with a meridiem directly recognised after it. In the near misses the
    // digits stay as well: "3:30 pmx" is not half converted, and "13:30" has no meridiem at all.
    expectNormalized({
        {"3:30 PM", "three thirty p m"},
        {"at 11:05 a.m. sharp", "at eleven oh five a m sharp"},
        {"12:00pm", "twelve o'clock p m"},
        {"9:15P.M.", "nine fifteen p m"},
        {"3:30 a m", "3:30 a m"},
        {"3:30 pmx", "3:30 pmx"},
        {"13:30", "13:30"},
    });
}

TEST(EnglishTextNormalizerTests, Decades) {
    // The apostrophe of "'80s" is consumed with the number. "1995s" ends in no round ten and "00s"
    // names no decade, so both stay.
    expectNormalized({
        {"the 1990s", "the nineteen nineties"},
        {"'80s", "eighties"},
        {"80s", "eighties"},
        {"1900s", "nineteen hundreds"},
        {"1995s", "1995s"},
        {"00s", "00s"},
        {"0000s", "0000s"},
    });
}

TEST(EnglishTextNormalizerTests, DecimalsOrdinalsAndLeadingZeros) {
    // An ordinal's suffix must agree with its number: 112 ends in 12 and takes "th", while "21th"
    // and "12nd" are left alone, as is the upper-case "1ST". Leading zeros force digit-by-digit
    // reading, and a second separator, as in "1.2.3", stops the decimal rule.
    expectNormalized({
        {"3.14", "three point one four"},
        {"1.2.3", "1.2.3"},
        {"1.5,2", "1.5,2"},
        {"21st", "twenty first"},
        {"2nd", "second"},
        {"11th", "eleventh"},
        {"112th", "one hundred twelfth"},
        {"21th", "21th"},
        {"2st", "2st"},
        {"12nd", "12nd"},
        {"1ST", "1ST"},
        {"007", "zero zero seven"},
    });
}

TEST(EnglishTextNormalizerTests, YearsAndCardinals) {
    // 2024 is read in pairs as a year, but 3000 as a plain cardinal. Digits joined to letters or
    // grouped by commas stay as written. The last number is 2^63, one more than a signed 64-bit
    // integer can hold.
    expectNormalized({
        {"", ""},
        {"in 2024", "in twenty twenty four"},
        {"3000", "three thousand"},
        {"999", "nine hundred ninety nine"},
        {"1,000", "1,000"},
        {"mp3", "mp3"},
        {"5 cats and 12 dogs", "five cats and twelve dogs"},
        {"9223372036854775808", "9223372036854775808"}, // beyond 64 bits: no number to spell
    });
}

TEST(EnglishTextNormalizerTests, TheGrammarsAnswerWinsOnlyWhenItChangesTheText) {
    EXPECT_EQ(EnglishTextNormalizer::chooseForFrontend(
                  "it costs $5 at 3:30 PM", std::string("it costs five dollars at three thirty p m")),
              "it costs five dollars at three thirty p m");
    // A recomposed spelling is the same text: the rules run on the input.
    EXPECT_EQ(EnglishTextNormalizer::chooseForFrontend("caf\u00E9 5", std::string("cafe\u0301 5")),
              "caf\u00E9 five");
    // An answer equal to the input counts as no answer, the same as nullopt on the next line.
    EXPECT_EQ(EnglishTextNormalizer::chooseForFrontend("5 cats", std::string("5 cats")), "five cats");
    EXPECT_EQ(EnglishTextNormalizer::chooseForFrontend("5 cats", std::nullopt), "five cats");
    // The program's grammars accept nothing, so the entry point reaches the rules.
    EXPECT_EQ(EnglishTextNormalizer::normalizeForFrontend("5 cats"), "five cats");
}

TEST(EnglishInitialismsTests, OnlyShortRunsOfAsciiCapitalsAreSpelt) {
    // The accepted length is two to five. The accented rows fail both ways of writing the accent:
    // as one non-ASCII letter, and as an ASCII "E" followed by a combining mark.
    const std::vector<std::pair<std::string, bool>> cases{
        {"NASA", true},  {"AB", true},    {"ABCDE", true},          {"A", false},         {"ABCDEF", false},
        {"NaSA", false}, {"R2D2", false}, {"\u00C9T\u00C9", false}, {"E\u0301TE", false}, {"", false},
    };
    for (const auto& [word, candidate] : cases) {
        EXPECT_EQ(EnglishInitialisms::isCandidate(word), candidate) << word;
    }
    EXPECT_EQ(EnglishInitialisms::letterNameOverrides(), (std::set<std::string>{"AI", "US"}));
}

TEST(NemoTextNormalizerTests, LanguagesAreTheLibrarysCodes) {
    EXPECT_EQ(NemoTextNormalizer::Language::fromRawValue("hi"), NemoTextNormalizer::Language::hindi);
    EXPECT_EQ(NemoTextNormalizer::Language::fromRawValue("EN"), std::nullopt);
    ASSERT_EQ(NemoTextNormalizer::Language::allCases().size(), 7u);
    for (const NemoTextNormalizer::Language language : NemoTextNormalizer::Language::allCases()) {
        EXPECT_EQ(NemoTextNormalizer::Language::fromRawValue(language.rawValue()), language);
        // With no grammar accepting the text, normalize hands back its input for each language.
        EXPECT_EQ(NemoTextNormalizer::normalize("Dr. Smith", language), "Dr. Smith");
    }
    // The explicit length of 3 keeps the null byte inside the string; built from the literal
    // alone, it would end after "a".
    EXPECT_EQ(
        NemoTextNormalizer::grammarAnswer(std::string("a\0b", 3), NemoTextNormalizer::Language::english),
        std::nullopt);
}

} // namespace
} // namespace sonqua
