// The indicator's capsule button, offscreen.
#include <QTest>

#include <gtest/gtest.h>

#include "TamselVoice/Views/Indicator/PillButton.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app {
namespace {

using testing::colorsNear;
using testing::renderedWidget;

class PillButtonTest : public ::testing::Test {
protected:
    // Qt widgets can only be constructed once an application object exists, so the fixture's
    // constructor creates it before a test body builds a button.
    PillButtonTest() { testing::ensureOffscreenApplication(); }
};

TEST_F(PillButtonTest, IsTwentyFourHighAndPaddedTwelveEitherSide) {
    PillButton plain("Stop", PillButton::Style::secondary, false, {});
    PillButton squared("Stop", PillButton::Style::secondary, true, {});
    EXPECT_EQ(plain.sizeHint().height(), 24);
    // 24 is the two paddings of 12 alone, so a greater width shows that the title adds its own.
    EXPECT_GT(plain.sizeHint().width(), 24);
    // The square and its spacing: 7 + 5.
    EXPECT_NEAR(squared.sizeHint().width() - plain.sizeHint().width(), 12, 1);
}

TEST_F(PillButtonTest, PrimaryIsSolidWhiteWithBlackTitleAndSecondaryIsFaintWhite) {
    PillButton primary("Record", PillButton::Style::primary, false, {});
    primary.resize(primary.sizeHint());
    QImage solid = renderedWidget(primary);
    // x = 6 lies in the left padding, which ends at 12, so the title cannot cover the sampled
    // pixel.
    EXPECT_TRUE(colorsNear(solid.pixelColor(6, 12), QColor(Qt::white)));
    int darkest = 255;
    // Antialiasing blends the thin strokes of the title, so the test takes the darkest pixel of
    // the middle row and allows a lightness of up to 79 instead of expecting pure black.
    for (int x = 12; x < primary.width() - 12; ++x) {
        darkest = std::min(darkest, solid.pixelColor(x, 12).lightness());
    }
    EXPECT_LT(darkest, 80);

    PillButton secondary("Not now", PillButton::Style::secondary, false, {});
    secondary.resize(secondary.sizeHint());
    QImage faint = renderedWidget(secondary);
    EXPECT_NEAR(faint.pixelColor(6, 12).alpha(), 36, 2);
}

TEST_F(PillButtonTest, TheLeadingSquareIsWhiteAndAClickCallsTheAction) {
    int calls = 0;
    PillButton stop("Stop", PillButton::Style::secondary, true, [&] { ++calls; });
    stop.resize(stop.sizeHint());
    QImage image = renderedWidget(stop);
    // The square's centre: 12 of padding plus half of 7.
    EXPECT_TRUE(colorsNear(image.pixelColor(15, 12), QColor(Qt::white)));
    // QTest sends press and release straight to the button, at its centre, so the count can be
    // checked without running the event loop.
    QTest::mouseClick(&stop, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace tamsel::app
