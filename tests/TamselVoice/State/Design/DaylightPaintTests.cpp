// The painted header's band, picture and word colours.
#include "TamselVoice/State/Design/DaylightPaint.h"
#include "tests/Support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

// 2026-12-17 00:00 UTC plus `hour` hours.
platform::Date utcHour(int hour) {
    // The extra 1800 seconds set the moment at half past the hour, so utcHour(4) is 04:30 and
    // utcHour(5) is 05:30, well inside the hour under test.
    return platform::Date::fromSecondsSince1970(1797465600.0 + hour * 3600.0 + 1800);
}

TEST(DaylightPaintTest, BandsFollowTheHourOnTheUsersClock) {
    tamsel::testing::ScopedEnvironment environment;
    // band takes only a moment and no time zone, so the clock it reads comes from TZ. With UTC the
    // argument of utcHour is also the hour on that clock.
    environment.set("TZ", "UTC");
    struct Hour {
        int hour;
        const char* band;
    };
    // The hours sit on both sides of the changes: 4 and 5, 7 and 8, 13 and 14, 16 and 17, 19 and
    // 20. Night runs over midnight, so 20, 0 and 4 share it.
    for (const Hour& expected :
         {Hour{4, "night"}, Hour{5, "dawn"}, Hour{7, "dawn"}, Hour{8, "morning"}, Hour{13, "midday"},
          Hour{14, "afternoon"}, Hour{16, "afternoon"}, Hour{17, "golden"}, Hour{19, "golden"},
          Hour{20, "night"}, Hour{0, "night"}}) {
        EXPECT_EQ(DaylightPaint::band(utcHour(expected.hour)), expected.band) << expected.hour;
    }
    // The same moment is dawn in Tokyo (UTC+9).
    environment.set("TZ", "Asia/Tokyo");
    // 22:30 UTC is 07:30 the next morning in Tokyo. Read on a UTC clock, the same moment would be
    // night.
    EXPECT_EQ(DaylightPaint::band(utcHour(22)), "dawn");
}

TEST(DaylightPaintTest, HomeAndAboutShareThePicturesOthersHaveTheirOwnFolder) {
    tamsel::testing::ScopedEnvironment environment;
    environment.set("TZ", "UTC");
    EXPECT_EQ(DaylightPaint::pictureKey(SidebarSection::home, utcHour(18)), "Daylight/golden");
    EXPECT_EQ(DaylightPaint::pictureKey(SidebarSection::about, utcHour(18)), "Daylight/golden");
    EXPECT_EQ(DaylightPaint::pictureKey(SidebarSection::meetings, utcHour(18)), "Daylight/meetings/golden");
    EXPECT_EQ(DaylightPaint::pictureKey(SidebarSection::vocabulary, utcHour(9)),
              "Daylight/vocabulary/morning");
    EXPECT_DOUBLE_EQ(DaylightPaint::darkOverlayOpacity("night"), 0.28);
    EXPECT_DOUBLE_EQ(DaylightPaint::darkOverlayOpacity("midday"), 0.42);
}

TEST(DaylightPaintTest, WordsArePaintedWhiteOverDarkPicturesOnly) {
    tamsel::testing::ScopedEnvironment environment;
    environment.set("TZ", "UTC");
    struct Words {
        int hour;
        bool secondary;
        bool dark;
        bool contrast;
        bool onPaint;
        double opacity;
    };
    // At 18:30 words count as on paint even with dark off; at 10:30 only the row with dark set
    // does. The 0.78 opacity needs secondary words on paint without contrast, and every other row
    // stays at 1.
    for (const Words& words : {
             Words{18, false, false, false, true, 1},
             Words{18, true, false, false, true, 0.78},
             Words{18, true, false, true, true, 1},
             Words{10, false, false, false, false, 1},
             Words{10, true, false, false, false, 1},
             Words{10, true, true, false, true, 0.78},
         }) {
        PaintedWordsStyle style =
            PaintedWordsStyle::at(utcHour(words.hour), words.secondary, words.dark, words.contrast);
        EXPECT_EQ(style.onPaint, words.onPaint) << words.hour << " " << words.secondary << words.dark;
        EXPECT_DOUBLE_EQ(style.opacity, words.opacity) << words.hour << " " << words.secondary << words.dark;
    }
}

} // namespace
} // namespace tamsel::app
