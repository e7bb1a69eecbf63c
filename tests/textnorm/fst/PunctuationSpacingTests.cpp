#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textnorm/src/fst/PunctuationSpacing.h"

namespace textnorm::fst::driver {
namespace {

struct SpacingCase {
    std::string input;
    std::string output;
    std::string expected;
};

TEST(PunctuationSpacing, FollowsTheInputsSpacing) {
    const std::vector<SpacingCase> cases = {
        {"(a)", "( a )", "(a)"},
        // A space missing after a mark is added after the mark itself.
        {"f (a) g", "f(a)g", "f (a) g"},
        {"say \"hi\" now", "say \" hi \" now", "say \"hi\" now"},
        // Counts differ: only an occurrence with an identical neighbour is respaced.
        {"(a b", "( a b ( c", "( a b ( c"},
        {"x(a", "x( a ( b", "x(a ( b"},
        // Two backquotes in the input stand for the double quote of the output.
        {"say ``hi", "say \" hi", "say \"hi"},
        {"say ``hi", "say `` hi", "say ``hi"},
        {"no marks", "n o  marks", "n o  marks"},
        {"caf\u00E9 (\u00FC)", "caf\u00E9 ( \u00FC )", "caf\u00E9 (\u00FC)"},
    };
    for (const SpacingCase& c : cases) {
        EXPECT_EQ(post_process_punct(c.input, c.output), c.expected) << c.input << " | " << c.output;
    }
}

} // namespace
} // namespace textnorm::fst::driver
