/*
 * Checks how a sentence is cut into pretokens, how pieces are joined again, and how rewrite_spans
 * uses a callback to replace runs of words. A pretoken carries its text and the space that stood
 * before it, which lets the joining step restore the spacing. The tests build on each other in
 * that order but share only the texts helper.
 */
#include "textnorm/src/text/Pretokenizer.h"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace textnorm {
namespace {

// Shows each pretoken as its prefix and text in brackets, so a space just inside a bracket means
// that the input had white space there.
std::string texts(const std::vector<Pretoken>& pretokens) {
    std::string joined;
    for (const Pretoken& pretoken : pretokens) {
        joined += "[" + std::string(pretoken.prefix) + pretoken.text + "]";
    }
    return joined;
}

TEST(ItnPretokenizer, EdgePunctuationAndInnerMarksBecomeUnits) {
    EXPECT_EQ(pretokenize("Hi, (it's) 5!"), (std::vector<Pretoken>{{"Hi", ""},
                                                                   {",", ""},
                                                                   {"(", " "},
                                                                   {"it", ""},
                                                                   {"'", ""},
                                                                   {"s", ""},
                                                                   {")", ""},
                                                                   {"5", " "},
                                                                   {"!", ""}}));
    EXPECT_EQ(texts(pretokenize("?! ...")), "[?][!][ .][.][.]");
    // An apostrophe, a section sign and an en dash split a word wherever they stand, while the
    // full stop in "a.b" and the hyphen in "e-mail" stay inside it.
    EXPECT_EQ(texts(pretokenize("don't §5 1990–2000")), "[don]['][t][ §][5][ 1990][–][2000]");
    EXPECT_EQ(texts(pretokenize("a.b e-mail \"x\"")), "[a.b][ e-mail][ \"][x][\"]");
    // A run of mixed white space shrinks to a one-space prefix.
    EXPECT_EQ(texts(pretokenize("one\t two\nthree")), "[one][ two][ three]");
}

TEST(ItnPretokenizer, ClosingPunctuationIsSeparatedFromAWord) {
    // Takes output by value because push_detokenized appends in place; each case gets a fresh
    // string.
    const auto detokenized = [](std::string output, std::string_view prefix, std::string_view text) {
        push_detokenized(output, prefix, text);
        return output;
    };
    // With an empty prefix, a space is still added when a word follows closing punctuation, but
    // not when a comma follows, as in "(a),".
    EXPECT_EQ(detokenized("hello!", "", "world"), "hello! world");
    EXPECT_EQ(detokenized("1990–", "", "2000"), "1990– 2000");
    EXPECT_EQ(detokenized("(a)", "", "b"), "(a) b");
    EXPECT_EQ(detokenized("(a)", "", ","), "(a),");
    EXPECT_EQ(detokenized("don", "", "'"), "don'");
    EXPECT_EQ(detokenized("five", " ", "dollars"), "five dollars");
    EXPECT_EQ(detokenized("", "", "x"), "x");
}

TEST(ItnPretokenizer, LongestRewrittenSpanWins) {
    using Offer = std::tuple<std::string, std::size_t, std::string>;
    std::vector<Offer> offered;
    const auto rewrite = [&](std::string_view span, std::size_t words,
                             std::string_view before) -> std::optional<std::string> {
        offered.emplace_back(std::string(span), words, std::string(before));
        if (span == "a b") {
            return "AB";
        }
        if (span == "c") {
            return " c ";
        }
        return std::nullopt;
    };
    // «c» rewrites to itself (after trimming), so it is copied through unchanged; each span is offered with
    // the pretoken before it in the sentence, whatever was written for that one.
    EXPECT_EQ(rewrite_spans("  a b\tc ", 3, rewrite), "AB c");
    // The longest span comes first, with its tab already turned into a space. After "a b" is
    // accepted, the scan resumes at "c", where one word is left.
    EXPECT_EQ(offered.front(), (Offer{"a b c", 3, ""}));
    EXPECT_EQ(offered.back(), (Offer{"c", 1, "b"}));
    // A limit of zero words offers no span, or "a b" would have become "AB".
    EXPECT_EQ(rewrite_spans("a b", 0, rewrite), "a b");
    EXPECT_EQ(rewrite_spans(" \n ", 3, rewrite), "");
}

} // namespace
} // namespace textnorm
