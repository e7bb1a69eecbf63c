// The indicator's drawn material, bars and notch glow, painted into images.
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include "Platform/Testing/ManualClock.h"
#include "TamselVoice/State/Indicator/NotchGeometry.h"
#include "TamselVoice/Views/Indicator/GaussianBlur.h"
#include "TamselVoice/Views/Indicator/NotchIndicator.h"
#include "TamselVoice/Views/Indicator/PillFinish.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app {
namespace {

QImage pillFinishImage(std::optional<double> energy, double width = 300, double height = 36) {
    QImage image = layerImage(QSizeF(width, height), 1);
    QPainter painter(&image);
    PillFinish::draw(painter, QSizeF(width, height), energy, std::nullopt, false);
    return image;
}

// How orange a pixel of the lower rim is: red over blue.
int pillRimWarmth(const QImage& image, int x) {
    int warmest = 0;
    for (int y = image.height() - 3; y < image.height(); ++y) {
        QColor color = image.pixelColor(x, y);
        warmest = std::max(warmest, color.red() - color.blue());
    }
    return warmest;
}

// The frames of the moving views read a manual clock while it lives.
class ManualFrameClock {
public:
    ManualFrameClock() { IndicatorFrameClock::use(clock); }
    ~ManualFrameClock() { IndicatorFrameClock::use(nullptr); }
    ManualFrameClock(const ManualFrameClock&) = delete;
    ManualFrameClock& operator=(const ManualFrameClock&) = delete;

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
};

// How much light a drawn notch has in the left and the right half of its transcribing bars' box, on the
// rows above the bars.
std::pair<int, int> sweepLightByHalf(NotchIndicator& notch, const NotchGeometry& geometry) {
    const QImage image = testing::renderedWidget(notch);
    const QPointF centre = notch.placed(geometry.rightWing).center();
    std::pair<int, int> light{0, 0};
    for (int y = int(centre.y()) - 7; y <= int(centre.y()) - 3; ++y) {
        for (int x = int(centre.x()) - 12; x <= int(centre.x()) + 12; ++x) {
            const int red = image.pixelColor(x, y).red();
            (x < centre.x() ? light.first : light.second) += red;
        }
    }
    return light;
}

TEST(IndicatorDrawingTest, TheTranscribingSweepEntersAtTheLeftWhenItAppears) {
    testing::ensureOffscreenApplication();
    ManualFrameClock frames;
    // A moment whose phase on the clock itself would put the band past the box.
    frames.clock->advance(std::chrono::milliseconds(1'000'300));
    const auto geometry =
        NotchGeometry::make(platform::Rect{0, 0, 1512, 982}, 32, platform::Rect{0, 950, 662, 32},
                            platform::Rect{850, 950, 662, 32});
    ASSERT_TRUE(geometry);
    NotchIndicator notch(DictationState::Transcribing{}, *geometry, false, {});

    const auto [enteringLeft, enteringRight] = sweepLightByHalf(notch, *geometry);
    EXPECT_GT(enteringLeft, 0);
    EXPECT_GT(enteringLeft, enteringRight);
    // Half a sweep (1.15 s) later the band lights the right half.
    frames.clock->advance(std::chrono::milliseconds(575));
    const auto [halfwayLeft, halfwayRight] = sweepLightByHalf(notch, *geometry);
    EXPECT_GT(halfwayRight, halfwayLeft);
    EXPECT_GT(halfwayRight, enteringRight);
}

TEST(IndicatorDrawingTest, TheStillMaterialHasNoGlowAndNoEdgeLight) {
    testing::ensureOffscreenApplication();
    QImage still = pillFinishImage(std::nullopt);
    QImage lit = pillFinishImage(0.0);
    for (int x : {60, 150, 240}) {
        EXPECT_LT(pillRimWarmth(still, x), 12) << x;
    }
    EXPECT_GT(pillRimWarmth(lit, 150), 60);
    // Inside the capsule the base is opaque and dark.
    EXPECT_EQ(still.pixelColor(150, 18).alpha(), 255);
    EXPECT_LT(still.pixelColor(150, 18).lightness(), 50);
    // Outside the capsule's corner nothing is drawn.
    EXPECT_EQ(still.pixelColor(0, 0).alpha(), 0);
}

TEST(IndicatorDrawingTest, TheEdgeLightSpreadsFromAQuarterToTheWholeWidthWithTheEnergy) {
    testing::ensureOffscreenApplication();
    QImage silent = pillFinishImage(0.0);
    QImage loud = pillFinishImage(1.0);
    // Energy 0: radius 0.24 w about the centre; beyond it only the faint glow.
    EXPECT_GT(pillRimWarmth(silent, 150 + 30), 40);
    EXPECT_LT(pillRimWarmth(silent, 150 + 90), pillRimWarmth(loud, 150 + 90) / 3);
    // Energy 1: 0.99 w reaches out to the ends of the straight bottom edge.
    EXPECT_GT(pillRimWarmth(loud, 150 + 120), 40);
    EXPECT_GT(pillRimWarmth(loud, 150 - 120), 40);
}

TEST(IndicatorDrawingTest, ListeningEnergyFollowsTheLevelAndWorkingBreathes) {
    EXPECT_EQ(PillFinish::levelTarget(-60), 0);
    EXPECT_EQ(PillFinish::levelTarget(-48), 0);
    EXPECT_DOUBLE_EQ(PillFinish::levelTarget(-30), 0.5);
    EXPECT_EQ(PillFinish::levelTarget(-12), 1);
    EXPECT_EQ(PillFinish::levelTarget(0), 1);
    EXPECT_NEAR(PillFinish::workingTarget(0), 0.45, 1e-12);
    for (double t = 0; t < 10; t += 0.37) {
        EXPECT_LE(std::abs(PillFinish::workingTarget(t) - 0.45), 0.11);
    }
}

TEST(IndicatorDrawingTest, ReducedMotionNotchBarsFollowTheirShape) {
    NotchListeningFrame loud = NotchListeningFrame::still(-12);
    EXPECT_EQ(loud.energy, 1);
    const double expected[] = {15.46, 16.40, 17, 16.40, 15.46};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(loud.heights[i], expected[i], 0.005) << i;
    }
    EXPECT_DOUBLE_EQ(loud.heights[2], 17);
    EXPECT_EQ(loud.drift, 0);
    std::vector<NotchGlow::Spot> spots = loud.spots(281);
    EXPECT_EQ(spots[0], (NotchGlow::Spot{70, 145, 0.55, 1}));
    EXPECT_EQ(spots[1], (NotchGlow::Spot{281 - 70, 145, 0.55, 1}));
    EXPECT_DOUBLE_EQ(loud.micDiameter(), 16);
    EXPECT_DOUBLE_EQ(loud.micOpacity(), 0.6);
    EXPECT_DOUBLE_EQ(loud.micBlur(), 6.5);

    NotchListeningFrame silent = NotchListeningFrame::still(-60);
    for (double height : silent.heights) {
        EXPECT_DOUBLE_EQ(height, 3);
    }
    std::vector<NotchGlow::Spot> quiet = silent.spots(281);
    EXPECT_DOUBLE_EQ(quiet[0].x, 24);
    EXPECT_DOUBLE_EQ(quiet[0].radius, 30);
    EXPECT_DOUBLE_EQ(quiet[0].opacity, 0.08);
    EXPECT_DOUBLE_EQ(silent.micDiameter(), 10);
    EXPECT_DOUBLE_EQ(silent.micOpacity(), 0.1);
}

TEST(IndicatorDrawingTest, TheStillEnhancingNotchIsCentredAndAtRest) {
    NotchEnhancingFrame still = NotchEnhancingFrame::at(284, std::nullopt);
    EXPECT_DOUBLE_EQ(still.spotX, 142);
    EXPECT_EQ(still.starOpacity, 1);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(still.dotOpacity[i], 0.8);
        EXPECT_EQ(still.dotOffset[i], 0);
    }
    // Moving: the spot sweeps between 0.08 w and 0.92 w, starting at the left.
    NotchEnhancingFrame start = NotchEnhancingFrame::at(284, 0.0);
    EXPECT_NEAR(start.spotX, 284 * 0.08, 1e-9);
    EXPECT_NEAR(NotchEnhancingFrame::at(284, 1.4).spotX, 284 * 0.92, 1e-9);
    EXPECT_NEAR(start.starOpacity, 1.0, 1e-12);
}

TEST(IndicatorDrawingTest, TheGlowLightsOnlyItsRing) {
    testing::ensureOffscreenApplication();
    QImage image = layerImage(QSizeF(284, 34), 1);
    {
        QPainter painter(&image);
        NotchGlow::draw(painter, QSizeF(284, 34), {{142, 200, 0.55, 1}, {-50, 200, 1, 1}, {142, 300, 1, 0}});
    }
    // The ring's inner edge, a rectangle open at the top with bottom corners of radius 7, taken one point
    // further in for antialiasing.
    QPainterPath interior;
    interior.addRoundedRect(QRectF(5, -10, 274, 41), 6, 6);
    int lit = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            bool inRing = !interior.contains(QPointF(x + 0.5, y + 0.5));
            if (!inRing) {
                // The black interior and the top edge stay untouched.
                ASSERT_EQ(image.pixelColor(x, y).alpha(), 0) << x << "," << y;
            } else if (image.pixelColor(x, y).alpha() > 0) {
                ++lit;
            }
        }
    }
    EXPECT_GT(lit, 300);
    EXPECT_GT(image.pixelColor(142, 33).alpha(), 100);
}

TEST(IndicatorDrawingTest, NoSpotsDrawNothing) {
    testing::ensureOffscreenApplication();
    QImage image = layerImage(QSizeF(100, 34), 1);
    {
        QPainter painter(&image);
        NotchGlow::draw(painter, QSizeF(100, 34), {{50, 40, 1, 0}, {50, 40, 1, -1}});
    }
    QImage clear = layerImage(QSizeF(100, 34), 1);
    EXPECT_EQ(image, clear);
}

TEST(IndicatorDrawingTest, TheBlurSpreadsAPointSymmetricallyAndKeepsItsMass) {
    QImage image = layerImage(QSizeF(21, 21), 1);
    image.setPixelColor(10, 10, QColor(255, 255, 255, 255));
    gaussianBlur(image, 2);
    EXPECT_EQ(image.pixelColor(9, 10), image.pixelColor(11, 10));
    EXPECT_EQ(image.pixelColor(10, 9), image.pixelColor(10, 11));
    EXPECT_LT(image.pixelColor(10, 10).alpha(), 255);
    int total = 0;
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 21; ++x) {
            total += image.pixelColor(x, y).alpha();
        }
    }
    EXPECT_NEAR(total, 255, 30);
}

} // namespace
} // namespace tamsel::app
