/*
 * Checks the language table through its string codes and its scripts. The tests walk allCases(),
 * turn each entry into its raw value and back, and compare the codes with a literal list, so
 * adding, removing or moving a language means editing that list and the script totals together.
 */
#include "Sonqua/Shared/Language.h"

#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

TEST(LanguageTests, AllCasesFollowTheTableOrderAndRoundTrip) {
    std::vector<std::string> codes;
    // Catches two table entries that compare equal, which the list of codes alone would not show.
    std::unordered_set<Language> distinct;
    for (Language language : Language::allCases()) {
        codes.emplace_back(language.rawValue());
        EXPECT_EQ(Language::fromRawValue(language.rawValue()), language);
        distinct.insert(language);
    }
    const std::vector<std::string> expected{"en", "es", "fr", "de", "it", "pt", "ro", "nl", "da", "sv",
                                            "fi", "hu", "et", "lv", "lt", "mt", "pl", "cs", "sk", "sl",
                                            "hr", "bs", "ru", "uk", "be", "bg", "sr", "el"};
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(distinct.size(), expected.size());
    EXPECT_EQ(Language::allCases().front(), Language::english);
    EXPECT_EQ(Language::allCases().back(), Language::greek);
}

TEST(LanguageTests, RawValuesMatchExactly) {
    EXPECT_EQ(Language::fromRawValue("en"), Language::english);
    EXPECT_EQ(Language::fromRawValue("el"), Language::greek);
    // Wrong case, a longer or shorter text, the empty string and surrounding spaces each give
    // nullopt, so a caller has to normalise its text first.
    for (const char* text : {"EN", "En", "eng", "e", "", " en", "en "}) {
        EXPECT_EQ(Language::fromRawValue(text), std::nullopt) << text;
    }
}

TEST(LanguageTests, EachLanguageHasItsScript) {
    EXPECT_EQ(Language(Language::serbian).script(), Script::cyrillic);
    EXPECT_EQ(Language(Language::bosnian).script(), Script::latin);
    EXPECT_EQ(Language(Language::greek).script(), Script::greek);
    // The totals 22 + 5 + 1 add up to the 28 codes of the table, so a language moved to another
    // script changes two of them.
    int latin = 0, cyrillic = 0, greek = 0;
    for (Language language : Language::allCases()) {
        switch (language.script()) {
        case Script::latin:
            ++latin;
            break;
        case Script::cyrillic:
            ++cyrillic;
            break;
        case Script::greek:
            ++greek;
            break;
        }
    }
    EXPECT_EQ(latin, 22);
    EXPECT_EQ(cyrillic, 5);
    EXPECT_EQ(greek, 1);
}

} // namespace
} // namespace sonqua
