/*
 * Runs a table of terms through sanitizeVocabularyTerm() and compares the cleaned text and its
 * warnings as one value.
 */
#include "Sonqua/Vocabulary/VocabularyTermSanitizer.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

TEST(VocabularyTermSanitizerTests, WarnsAndJoinsWordsAroundControlCharacters) {
    const std::string control = "contains control characters";
    const std::string diacritics = "contains diacritics - consider adding ASCII alias";
    const std::string numbers = "contains numbers";
    const std::string unusual = "contains unusual characters";
    struct Case {
        std::string_view text;
        SanitizedVocabularyTerm expected;
    };
    const std::vector<Case> cases{
        {"Kubernetes", {"Kubernetes", {}}},
        {"rock'n'roll-band", {"rock'n'roll-band", {}}},
        // White space stays untouched without a control character.
        {"  New\u00A0York  ", {"  New\u00A0York  ", {}}},
        {"a\tb", {"ab", {control}}},
        {"x\u00A0\ty z", {"xy z", {control}}},
        {"line\r\nbreak", {"linebreak", {control}}},
        // A format character is no white space: it stays and is unusual.
        {"zero\u200Bwidth", {"zero\u200Bwidth", {control, unusual}}},
        {"Café", {"Café", {diacritics}}},
        {"Cafe\u0301", {"Cafe\u0301", {diacritics}}},
        {"한국", {"한국", {}}},
        {"GPT4", {"GPT4", {numbers, unusual}}},
        {"C++", {"C++", {unusual}}},
        {"\tÉ5!", {"É5!", {control, diacritics, numbers, unusual}}},
        {"\t\n", {"", {control}}},
        {"", {"", {}}},
    };
    for (const Case& c : cases) {
        // The text is printed on a failure, as the rows share this one check.
        EXPECT_EQ(sanitizeVocabularyTerm(c.text), c.expected) << c.text;
    }
}

} // namespace
} // namespace sonqua
