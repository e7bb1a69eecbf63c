/*
 * Feeds spoken English clock times to parse and compares the written result, where std::nullopt
 * means that the span is declined. Each test passes one table of inputs and expected texts to
 * expect_cases and shares no state with the others. The tables build up from a plain hour with
 * minutes to phrases around the hour, then to zones.
 */
#include "textnorm/src/itn/en/Time.h"

#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"

namespace textnorm::itn::en::time {
namespace {

using textnorm::testing::expect_cases;

TEST(ItnTime, HourAndMinutes) {
    // A bare "ten thirty" is declined although "five thirty" is accepted; a day period settles it,
    // so "ten thirty a m" gives 10:30 a.m. An hour alone needs minutes or a period, and the period
    // keeps the case it was spoken in.
    expect_cases(parse, {
                            {"five thirty", "05:30"},
                            {"five thirty p m", "05:30 p.m."},
                            {"five thirty P M", "05:30 P.M."},
                            {"ten thirty", std::nullopt},
                            {"ten thirty a m", "10:30 a.m."},
                            {"ten five", "10:05"},
                            {"five oh five", "05:05"},
                            {"five twenty five", "05:25"},
                            {"five p m", "05:00 p.m."},
                            {"twelve thirty a m", "12:30 a.m."},
                            {"five hundred", std::nullopt},
                            {"fifteen hundred", std::nullopt},
                            {"five", std::nullopt},
                            {"p m", std::nullopt},
                            {"", std::nullopt},
                        });
}

TEST(ItnTime, PhrasesAroundTheHour) {
    // "To" counts back from the named hour: "ten to five" is hour 5 - 1 and minute 60 - 10, so
    // 04:50. One steps back to 12, not to 0. Words before the time, as in "meet at", stay in the
    // output.
    expect_cases(parse, {
                            {"quarter past five", "05:15"},
                            {"half past seven p m", "07:30 p.m."},
                            {"five o'clock", "05:00"},
                            {"twenty five o'clock", "25:00"},
                            {"quarter to one", "12:45"},
                            {"ten to five", "04:50"},
                            {"ten to one", "12:50"},
                            {"twenty minutes to six", "05:40"},
                            {"meet at ten to five p m", "meet at 04:50 p.m."},
                            {"seven in the morning", "07:00 a.m."},
                            {"seven in the evening", "07:00 p.m."},
                            {"three in the afternoon", "03:00 p.m."},
                        });
}

TEST(ItnTime, NegativeHoursAndMinutesGiveNothing) {
    // Zero has no hour before it, and seventy minutes before the hour would leave 60 - 70 = -10.
    expect_cases(parse, {
                            {"quarter to zero", std::nullopt},
                            {"ten to zero", std::nullopt},
                            {"seventy to five", std::nullopt},
                        });
}

TEST(ItnTime, ZonesKeepTheirTypedCase) {
    expect_cases(parse, {
                            {"five p m e s t", "05:00 p.m. est"},
                            {"five E S T", "05:00 EST"},
                            {"FIVE PM est", "05:00 P.M. est"},
                            {"five thirty gmt", "05:30 gmt"},
                            {"five best", std::nullopt},
                            {"est", std::nullopt},
                        });
}

} // namespace
} // namespace textnorm::itn::en::time
