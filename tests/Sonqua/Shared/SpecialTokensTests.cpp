/*
 * Runs SpecialTokens::scan over a table of strings and checks both halves of its result: the text
 * with the <|...|> spans cut out, and the contents of those spans in reading order.
 */
#include "Sonqua/Shared/SpecialTokens.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

TEST(SpecialTokensTests, LiftsEveryTokenOutOfTheText) {
    struct Case {
        std::string decoded;
        std::string text;
        std::vector<std::string> tags;
    };
    // Cutting a span closes no gap, so "hello <|en|> world" keeps the blanks from both sides. An
    // unclosed span stays in the text as it stands.
    const std::vector<Case> cases{
        {"<|en|><|NEUTRAL|><|Speech|>hello world", "hello world", {"en", "NEUTRAL", "Speech"}},
        {"hello <|en|> world", "hello  world", {"en"}},
        {"<||>a", "a", {""}},
        // A bar inside ends the candidate: no token there, but a later one still counts.
        {"<|a|b|>c<|d|>", "<|a|b|>c", {"d"}},
        {"<<|x|>>", "<>", {"x"}},
        {"<|open", "<|open", {}},
        {"<|a|", "<|a|", {}},
        {"a |> b", "a |> b", {}},
        {"", "", {}},
    };
    for (const Case& item : cases) {
        const SpecialTokens scanned = SpecialTokens::scan(item.decoded);
        EXPECT_EQ(scanned.text, item.text) << item.decoded;
        EXPECT_EQ(scanned.tags, item.tags) << item.decoded;
    }
}

} // namespace
} // namespace sonqua
