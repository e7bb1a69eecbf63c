#include <gtest/gtest.h>

#include "Core/Model/Ask.h"

namespace tamsel {
namespace {

TEST(AskScoreAndDaysTests, ScoreCountsWordsBeginningWithAKeyword) {
    struct Case {
        std::string text;
        std::vector<std::string> keywords;
        std::int64_t score;
    };
    const std::vector<Case> cases{
        {"Budgets, budgeting and the BUDGET.", {"budget"}, 3},
        {"budgets", {"bud", "budget"}, 2},
        {"the review of a budget", {"budget", "review"}, 2},
        {"unbudgeted", {"budget"}, 0},
        {"anything", {}, 0},
        // Words are runs of letters and digits, lower-cased; keywords are compared as given.
        {"q3budget budget's re-review", {"budget", "review", "s"}, 3},
        {"Budget", {"Budget"}, 0},
        {"cafe menu", {"caf\u00E9"}, 0},
        // Canonically equivalent spellings match; a prefix ending inside a character does not.
        {"cafe\u0301 menu", {"caf\u00E9"}, 1},
        {"ax\u0301e", {"ax"}, 0},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(Ask::score(each.text, each.keywords), each.score) << each.text;
    }
}

TEST(AskScoreAndDaysTests, DaysReadOnlyAsWholeValidLocalDays) {
    std::optional<platform::Date> start = Ask::startOfLocalDay("2025-03-14");
    ASSERT_TRUE(start);
    EXPECT_EQ(Ask::todayString(*start), "2025-03-14");
    EXPECT_EQ(Ask::todayString(start->addingSeconds(-1)), "2025-03-13");
    EXPECT_EQ(Ask::startOfLocalDayAfter("2025-03-14"), Ask::startOfLocalDay("2025-03-15"));
    EXPECT_EQ(Ask::startOfLocalDayAfter("2025-12-31"), Ask::startOfLocalDay("2026-01-01"));

    // Only the exact shape, and only days a point in time can hold.
    for (const char* text : {"2025-02-30", "2025-13-01", "2025-03-14 ", " 2025-3-14", "2025-3-014",
                             "2025-03-14x", "14.03.2025", "", "today", "2300-01-01"}) {
        EXPECT_FALSE(Ask::startOfLocalDay(text)) << text;
        EXPECT_FALSE(Ask::startOfLocalDayAfter(text)) << text;
    }
}

} // namespace
} // namespace tamsel
