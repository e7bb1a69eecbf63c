/*
 * Pins down the order and the exact text in which permute offers serializations of a field list to
 * its callback. The callback's return value steers the search: false asks for the next text, true
 * ends it and becomes the result. Most tests collect every text through one helper and compare the
 * whole list, so a change in order fails as well as a change in content.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/textnorm/fst/FieldBuilders.h"
#include "textnorm/src/fst/Permute.h"

namespace textnorm::fst::driver {
namespace {

using textnorm::testing::block;
using textnorm::testing::preserveOrder;
using textnorm::testing::text;

// Rejecting each text forces permute through all alternatives, and its own result must then be
// false.
std::vector<std::string> allTexts(const std::vector<Field>& fields) {
    std::vector<std::string> texts;
    EXPECT_FALSE(permute(fields, [&](const std::string& serialized) {
        texts.push_back(serialized);
        return false;
    }));
    return texts;
}

// Three fields give 3! = 6 orders. The order follows the positions in the list, so the first text
// is the list as given and the last is its reverse.
TEST(Permute, TriesEveryOrderLexicographicallyByPosition) {
    EXPECT_EQ(allTexts({text("a", "1"), text("b", "2"), text("c", "3")}), (std::vector<std::string>{
                                                                              "a: \"1\" b: \"2\" c: \"3\" ",
                                                                              "a: \"1\" c: \"3\" b: \"2\" ",
                                                                              "b: \"2\" a: \"1\" c: \"3\" ",
                                                                              "b: \"2\" c: \"3\" a: \"1\" ",
                                                                              "c: \"3\" a: \"1\" b: \"2\" ",
                                                                              "c: \"3\" b: \"2\" a: \"1\" ",
                                                                          }));
}

// A block writes a space, its name, an opening brace and a space, then its fields, then a space,
// the closing brace and a space. As a text field also ends in a space, two spaces stand before the
// brace; an empty block has two as well.
TEST(Permute, SerializesNestedBlocksWithTheirSpaces) {
    EXPECT_EQ(allTexts({block("tokens", {text("name", "ok")})}),
              std::vector<std::string>{" tokens { name: \"ok\"  } "});
    EXPECT_EQ(allTexts({block("tokens", {block("cardinal", {text("integer", "5")})})}),
              std::vector<std::string>{" tokens {  cardinal { integer: \"5\"  }  } "});
    EXPECT_EQ(allTexts({block("empty", {})}), std::vector<std::string>{" empty {  } "});
}

// The three fields of "t" stay in place, while "n" has no marker of its own and still gives both
// orders of x and y: 1 * 2 = 2 texts instead of 6 * 2.
TEST(Permute, PreserveOrderFixesItsOwnLevelOnly) {
    const std::vector<Field> token = {
        block("t", {preserveOrder(), text("b", "1"), block("n", {text("x", "1"), text("y", "2")})})};
    EXPECT_EQ(allTexts(token), (std::vector<std::string>{
                                   " t { preserve_order: true b: \"1\"  n { x: \"1\" y: \"2\"  }  } ",
                                   " t { preserve_order: true b: \"1\"  n { y: \"2\" x: \"1\"  }  } ",
                               }));
}

// The first field's alternatives vary slowest, the last field's fastest, within each order.
TEST(Permute, NestedAlternativesArePrefixMajor) {
    const std::vector<Field> fields = {block("p", {text("a", "1"), text("b", "2")}),
                                       block("q", {text("c", "3"), text("d", "4")})};
    const std::string ab = " p { a: \"1\" b: \"2\"  } ";
    const std::string ba = " p { b: \"2\" a: \"1\"  } ";
    const std::string cd = " q { c: \"3\" d: \"4\"  } ";
    const std::string dc = " q { d: \"4\" c: \"3\"  } ";
    // Two orders of p and q, times two for each block's inside, make 8 texts. Once q leads, its
    // alternatives become the slow ones.
    EXPECT_EQ(allTexts(fields), (std::vector<std::string>{ab + cd, ab + dc, ba + cd, ba + dc, cd + ab,
                                                          cd + ba, dc + ab, dc + ba}));
}

TEST(Permute, StopsAtTheFirstAcceptedText) {
    std::vector<std::string> tried;
    const bool accepted = permute(std::vector<Field>{text("a", "1"), text("b", "2"), text("c", "3")},
                                  [&](const std::string& serialized) {
                                      tried.push_back(serialized);
                                      // Accepts the second of six orders; a third call would make
                                      // the count below 3.
                                      return tried.size() == 2;
                                  });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(tried.size(), 2u);
}

} // namespace
} // namespace textnorm::fst::driver
