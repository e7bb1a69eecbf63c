// Where the settings card lies over window contents of every size.
#include "TamselVoice/State/MainWindow/SettingsCard.h"

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

TEST(SettingsCard, KeepsItsMarginsAndBoundsAsTheWindowChanges) {
    struct CardCase {
        double areaWidth;
        double areaHeight;
        double width;
        double height;
    };
    // The widths 1080 and 1200 are 360 less than areas of 1440 and 1560, and 1200 is still the
    // width at 2400. An area of 1100 gets 860, not 740, and one of 900 gets 852, which is 48 less.
    // Heights are 48 less than the area up to 640, so 688 gives 640 and 687 gives 639. An area of
    // 30 x 20 gives zero, not a negative size.
    for (const CardCase& item : {
             CardCase{1440, 900, 1080, 640},
             CardCase{1100, 900, 860, 640},
             CardCase{1560, 900, 1200, 640},
             CardCase{2400, 900, 1200, 640},
             CardCase{1440, 688, 1080, 640},
             CardCase{1440, 687, 1080, 639},
             CardCase{900, 600, 852, 552},
             CardCase{30, 20, 0, 0},
         }) {
        SCOPED_TRACE(::testing::Message() << item.areaWidth << " x " << item.areaHeight);
        const platform::Rect card = SettingsCard::frame({0, 0, item.areaWidth, item.areaHeight});
        EXPECT_DOUBLE_EQ(card.width, item.width);
        EXPECT_DOUBLE_EQ(card.height, item.height);
        // Centred on the area.
        EXPECT_DOUBLE_EQ(card.x + card.width / 2, item.areaWidth / 2);
        EXPECT_DOUBLE_EQ(card.y + card.height / 2, item.areaHeight / 2);
    }
}

TEST(SettingsCard, IsCentredOnAnAreaAwayFromTheOrigin) {
    // Half the spare space is added to the area's origin: 100 + (1440 - 1080) / 2 is 280, and 50 +
    // (900 - 640) / 2 is 180.
    const platform::Rect card = SettingsCard::frame({100, 50, 1440, 900});
    EXPECT_EQ(card, (platform::Rect{280, 180, 1080, 640}));
}

} // namespace
} // namespace tamsel::app
