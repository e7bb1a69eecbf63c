/*
 * Checks parse from the English written whitelist against tables of spans, where std::nullopt
 * means the span is declined. The cases fix both sides of the match: which spellings are accepted,
 * and how near misses in case, dots or extra words are left alone.
 */
#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"
#include "textnorm/src/tn/en/Whitelist.h"

namespace textnorm::tn::en::whitelist {
namespace {

using textnorm::testing::expect_cases;

// Outer spaces do not matter, but case does: "tv" gives "TV", while "TV" itself is declined
// further down.
TEST(WrittenWhitelist, ExactEntries) {
    expect_cases(parse, {
                            {"Dr.", "doctor"},
                            {"  Dr.  ", "doctor"},
                            {"St.", "saint"},
                            {"e.g.", "for example"},
                            {"401(k)", "four oh one k"},
                            {"tv", "TV"},
                            {"vs", "versus"},
                            {"approx.", "approximately"},
                        });
}

// Spaces between the initials and a missing last dot are both tolerated, so "U. S. A." and "U.S"
// still merge.
TEST(WrittenWhitelist, MergesDottedInitials) {
    expect_cases(parse, {
                            {"U.S.A.", "USA"},
                            {"U. S. A.", "USA"},
                            {"J.R.R.", "JRR"},
                            {"U.S", "US"},
                        });
}

// One initial is not enough to merge, and lower-case or mixed groups such as "Ph.D." do not count
// as initials.
TEST(WrittenWhitelist, DeclinesOtherSpans) {
    expect_cases(parse, {
                            {"dr.", std::nullopt},
                            {"DR.", std::nullopt},
                            {"TV", std::nullopt},
                            {"A.", std::nullopt},
                            {"u.s.", std::nullopt},
                            {"Ph.D.", std::nullopt},
                            {"A B", std::nullopt},
                            {"Dr. Smith", std::nullopt},
                            {"", std::nullopt},
                        });
}

} // namespace
} // namespace textnorm::tn::en::whitelist
