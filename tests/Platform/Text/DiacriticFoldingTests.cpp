#include "Platform/Text/DiacriticFolding.h"

#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(DiacriticFoldingTests, RemovesCombiningMarksOfTheDecomposition) {
    const std::vector<std::pair<std::string_view, std::string_view>> cases{
        {"Café", "Cafe"},         {"e\u0301", "e"}, // decomposed accent
        {"Ångström", "Angstrom"}, {"\u1EC7", "e"},  // ệ: two marks
        {"ø ß ﬁ", "ø ß ﬁ"},                         // no canonical decomposition: kept as they are
        {"\uD55C", "\uD55C"},                       // a Hangul syllable composes back
        {"plain", "plain"},       {"", ""},         {"a\xFF", "a\uFFFD"},
    };
    for (const auto& [text, folded] : cases) {
        EXPECT_EQ(foldingDiacritics(text), folded) << text;
    }
}

} // namespace
} // namespace platform
