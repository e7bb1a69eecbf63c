/*
 * Pins how spoken e-mail and web addresses become written ones. The first two tables run the whole
 * parser, pairing each input with the exact text expected, or with nullopt where the words make no
 * address. The last test calls the domain helper directly, which returns a plain string and so
 * hands back words that hold no domain.
 */
#include "textnorm/src/itn/en/Electronic.h"

#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"

namespace textnorm::itn::en::electronic {
namespace {

using textnorm::testing::expect_cases;

// With two "at" words the first becomes the sign and the second stays a word. An "at" with no
// "dot" after it, as in "meet at noon", is not enough.
TEST(ItnElectronic, EmailAddresses) {
    expect_cases(parse, {
                            {"j o e at x dot y", "j0e@x.y"},
                            {"Ann Lee at X dot Y", "AnnLee@X.Y"},
                            {"j.r. smith at x dot y", "j.r. smith@x.y"},
                            {"john dot smith at gmail dot com", "john.smith@gmail.com"},
                            {"first underscore last dash two at x dot y", "first_last-2@x.y"},
                            {"a dot b at b log dot x", "a.b@blog.x"},
                            {"meet at noon at x dot y", "meet@noon at x dot y"},
                            {"send it to ann at x dot y", "sendittoann@x.y"},
                            {"meet at noon", std::nullopt},
                        });
}

// Trailing words stay apart after the two-letter ending "yz" but are joined on after the
// one-letter "y".
TEST(ItnElectronic, WebAddressesAndDomains) {
    expect_cases(parse, {
                            {"w w w dot x dot y", "www.x.y"},
                            {"w w w. example dot com", "www.example.com"},
                            {"h t t p s colon slash slash x dot y slash z", "https://x.y/z"},
                            {"http colon slash slash g mail dot com", "http://gmail.com"},
                            {"x dot yz is down", "x.yz is down"},
                            {"x dot y is down", "x.yisdown"},
                            {"dot com", std::nullopt},
                            {"x", std::nullopt},
                        });
}

TEST(ItnElectronic, DomainWords) {
    EXPECT_EQ(parse_domain_part_with_case("g mail dot com"), "gmail.com");
    EXPECT_EQ(parse_domain_part_with_case("o dot two"), "o.2");
    EXPECT_EQ(parse_domain_part_with_case("the end"), "the end");
    EXPECT_EQ(parse_domain_part_with_case("x dot y4 z"), "x. y4 z");
}

} // namespace
} // namespace textnorm::itn::en::electronic
