#include "Platform/Text/Graphemes.h"

#include <numeric>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(GraphemesTests, SplitsIntoUserPerceivedCharacters) {
    struct Case {
        std::string text;
        std::vector<std::string> clusters;
    };
    const std::vector<Case> cases{
        {"", {}},
        {"abc", {"a", "b", "c"}},
        {"e\u0301x", {"e\u0301", "x"}},                           // combining accent stays with its base
        {"\U0001F44D\U0001F3FD!", {"\U0001F44D\U0001F3FD", "!"}}, // emoji with skin tone
        {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7",
         {"\U0001F1E9\U0001F1EA", "\U0001F1EB\U0001F1F7"}}, // flags
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467",
         {"\U0001F468\u200D\U0001F469\u200D\U0001F467"}}, // ZWJ family
        {"a\r\nb", {"a", "\r\n", "b"}},
        {"\r\r\n\n\r\t", {"\r", "\r\n", "\n", "\r", "\t"}}, // only CR before LF joins
        {"a\xFFz", {"a", "\xFF", "z"}},                     // ill-formed byte is one character
        {"\xE2\x96", {"\xE2\x96"}},                         // truncated sequence at the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(graphemes(c.text), c.clusters) << c.text;
        EXPECT_EQ(graphemeCount(c.text), c.clusters.size()) << c.text;
        EXPECT_EQ(firstGrapheme(c.text), c.clusters.empty() ? "" : c.clusters.front()) << c.text;
    }
}

TEST(GraphemesTests, ClustersJoinBackToTheInput) {
    const std::string text = "Gr\u00FC\u00DFe, \U0001F44B\U0001F3FB caf\u0065\u0301 \xC0\xAF end";
    const std::vector<std::string> clusters = graphemes(text);
    EXPECT_EQ(std::accumulate(clusters.begin(), clusters.end(), std::string()), text);
}

} // namespace
} // namespace platform
