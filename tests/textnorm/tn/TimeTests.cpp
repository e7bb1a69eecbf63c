/*
 * Checks how parse reads clock times, with optional AM or PM and a time zone, and times with
 * seconds. Two fields are spoken as a clock reading, three as a length in hours, minutes and
 * seconds. The tables are run by expect_cases, where std::nullopt marks a span that is not a time.
 */
#include <gtest/gtest.h>

#include "tests/textnorm/CaseTable.h"
#include "textnorm/src/tn/en/Time.h"

namespace textnorm::tn::en::time {
namespace {

using textnorm::testing::expect_cases;

// Minutes are read by value, so 5, 05 and 005 are all "oh five", the "oh" being added below ten.
// Zero minutes become "o'clock", even at hour zero.
TEST(WrittenTime, HoursAndMinutes) {
    expect_cases(parse, {
                            {"3:30", "three thirty"},
                            {"3:45", "three forty five"},
                            {"3:05", "three oh five"},
                            {"3:5", "three oh five"},
                            {"3:005", "three oh five"},
                            {"3:00", "three o'clock"},
                            {"0:00", "zero o'clock"},
                            {"15:00", "fifteen o'clock"},
                            {"00:15", "zero fifteen"},
                            {"3 : 30", "three thirty"},
                        });
}

// AM or PM replaces "o'clock", but a zone alone does not: "3:00 pm" is "three PM", "3:00 utc" is
// "three o'clock UTC". Dots and case in these marks are ignored. The hour is not limited to
// twelve, so 13pm is read as it stands.
TEST(WrittenTime, MeridiemsAndZones) {
    expect_cases(parse, {
                            {"3:00 pm", "three PM"},
                            {"3:00 P.M.", "three PM"},
                            {"3pm", "three PM"},
                            {"3 pm", "three PM"},
                            {"13pm", "thirteen PM"},
                            {"15 pm", "fifteen PM"},
                            {"3.30pm", "three thirty PM"},
                            {"11 a.m", "eleven AM"},
                            {"2:30 p.m. EST", "two thirty PM EST"},
                            {"3:00 utc", "three o'clock UTC"},
                            {"3:00est", "three o'clock EST"},
                            {"9:15 g.m.t", "nine fifteen GMT"},
                        });
}

// Every field is spoken, even when zero, and each unit is singular only for one.
TEST(WrittenTime, HoursMinutesAndSeconds) {
    expect_cases(parse, {
                            {"1:02:03", "one hour two minutes and three seconds"},
                            {"12:00:00", "twelve hours zero minutes and zero seconds"},
                            {"12:30:00 pm", "twelve hours thirty minutes and zero seconds PM"},
                        });
}

TEST(WrittenTime, DeclinesOtherSpans) {
    expect_cases(parse, {
                            {"24:00", std::nullopt},
                            {"3:60", std::nullopt},
                            {"3:30:60", std::nullopt},
                            {"1:2:3:4", std::nullopt},
                            {":30", std::nullopt},
                            {"3:", std::nullopt},
                            {"-3:30", std::nullopt},
                            {"3", std::nullopt},
                            {"3.30", std::nullopt},
                            {"est", std::nullopt},
                            {"forest", std::nullopt},
                            {"I am", std::nullopt},
                            {"24pm", std::nullopt},
                        });
}

} // namespace
} // namespace textnorm::tn::en::time
