#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/textnorm/fst/FieldBuilders.h"
#include "textnorm/src/fst/TagParser.h"

namespace textnorm::fst::driver {
namespace {

using textnorm::testing::block;
using textnorm::testing::preserveOrder;
using textnorm::testing::text;

struct ParseCase {
    std::string input;
    std::vector<Field> expected;
};

TEST(TagParser, ReadsFieldLists) {
    const std::vector<ParseCase> cases = {
        {"tokens { name: \"ok\" }", {block("tokens", {text("name", "ok")})}},
        {"tokens { name: \"a\" } tokens { name: \"b\" } ",
         {block("tokens", {text("name", "a")}), block("tokens", {text("name", "b")})}},
        // A value ends only at a double quote followed by a space or the end of the text.
        {"v: \"x\"y {z}\" w: \"end\"", {text("v", "x\"y {z}"), text("w", "end")}},
        {"v: \"unterminated } more", {text("v", "unterminated } more")}},
        {"v:\"\" w: plain\" ", {text("v", ""), text("w", "plain")}},
        {"t { preserve_order: true b: \"1\" } u { preserve_order }",
         {block("t", {preserveOrder(), text("b", "1")}), block("u", {preserveOrder()})}},
        // Without a colon the letters after preserve_order are still taken as its value.
        {"u { preserve_order b: \"2\" }", {block("u", {preserveOrder()})}},
        // A block may follow its name without a brace.
        {"a b: \"1\"", {block("a", {text("b", "1")})}},
        {"a { b { c: \"1\" } d: \"2\" }", {block("a", {block("b", {text("c", "1")}), text("d", "2")})}},
        // Reading stops where no field can start; what follows is ignored.
        {"a: \"1\" ~ b: \"2\"", {text("a", "1")}},
        {"} a: \"1\"", {}},
        {"", {}},
        // Any Unicode white space separates; values keep theirs.
        {"\ttokens\n{\u00A0name:\u3000\"x y\u00A0\" }", {block("tokens", {text("name", "x y\u00A0")})}},
        {"name: \"caf\u00E9 \u201Cq\u201D\"", {text("name", "caf\u00E9 \u201Cq\u201D")}},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(TagParser(c.input).fields(), c.expected) << c.input;
    }
}

} // namespace
} // namespace textnorm::fst::driver
