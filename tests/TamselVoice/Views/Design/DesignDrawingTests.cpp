// Offscreen renders of the strip, the empty-page drawings, the header paint and the rule, read by pixel.
#include "TamselVoice/State/Design/DaylightPaint.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Shapes.h"
#include "TamselVoice/Views/Design/DaylightPaintView.h"
#include "TamselVoice/Views/Design/SpeechStripView.h"
#include "TamselVoice/Views/Design/TeachingEmpty.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

using testing::colorsNear;
using testing::renderedWidget;

class DesignDrawingTest : public ::testing::Test {
protected:
    // The application has to come before the widgets, and also before the fonts and symbols that
    // the drawings use. UTC fixes which hour of the day drawingHour stands for, and with it the
    // picture chosen.
    DesignDrawingTest() {
        testing::ensureOffscreenApplication();
        environment_.set("TZ", "UTC");
    }
    tamsel::testing::ScopedEnvironment environment_;
};

// 2026-12-17 at `hour`:30 UTC.
platform::Date drawingHour(int hour) {
    return platform::Date::fromSecondsSince1970(1797465600.0 + hour * 3600.0 + 1800);
}

TEST_F(DesignDrawingTest, SpeechStripDrawsOrangeAndGreyBarsOnTheCentreLine) {
    const platform::Date start = drawingHour(9);
    std::vector<SpeechSpan> spans{
        {start.addingSeconds(0), start.addingSeconds(24), Segment::Channel::you, 0},
        {start.addingSeconds(240), start.addingSeconds(264), Segment::Channel::others, 0},
    };
    // 2400 seconds across 400 pixels is 6 seconds to a pixel, so the span starting at 240 seconds
    // lands at x 40.
    SpeechStripView strip(spans, start, start.addingSeconds(2400), std::nullopt, true);
    strip.resize(400, 44);
    QImage image = renderedWidget(strip);
    // The you bar at x 0 is 6 high around y 22; the others bar at x 40 is 10 high.
    EXPECT_TRUE(colorsNear(image.pixelColor(0, 22), Palette::orange.resolve(Appearance::light), 8));
    // A bar 6 high around y 22 covers y 19 to 25, so row 20 is inside and row 17 outside. The one
    // 10 high covers 17 to 27, which puts row 18 inside and row 15 outside.
    EXPECT_TRUE(colorsNear(image.pixelColor(0, 20), Palette::orange.resolve(Appearance::light), 8));
    EXPECT_EQ(image.pixelColor(0, 17).alpha(), 0);
    EXPECT_TRUE(colorsNear(image.pixelColor(40, 18), Palette::others.resolve(Appearance::light), 8));
    EXPECT_EQ(image.pixelColor(40, 15).alpha(), 0);
    // The solid base line between the bars.
    EXPECT_GT(image.pixelColor(200, 22).alpha(), 0);
    EXPECT_EQ(image.pixelColor(200, 30).alpha(), 0);
}

// Hundreds of bars, as a long meeting's strip has: drawn as the bars filled one by one in order draw them,
// whether they lie apart (the strip's own bins) or closer, overlapping their neighbours.
TEST_F(DesignDrawingTest, TheStripsBarsDrawAsEachBarFilledAloneInTurnDraws) {
    for (const double spacing : {4.0, 4.37, 15.2, 3.1, 1.5}) {
        SCOPED_TRACE(spacing);
        SpeechStrip::Chart chart;
        for (int bin = 0; bin < 240; ++bin) {
            // Leaving out one bin in seven makes gaps, and the colour rule gives two orange bars
            // for each grey one, so neighbours often differ in colour. Bin 4, for example, is
            // orange and 3 + 20 % 12 = 11 high. The 0.3 in x puts bars off the pixel grid, so that
            // their edges are antialiased.
            if (bin % 7 != 3) {
                chart.bars.push_back(
                    SpeechStrip::Bar{0.3 + bin * spacing, 3.0 + (bin * 5) % 12, bin % 3 != 0});
            }
        }
        // The width reaches past the last bar: at spacing 4 that bar starts at 956.3 and the width
        // is 964.3, which the image rounds up to 965.
        const double width = 0.3 + 240 * spacing + 4;
        chart.nowX = width;
        QImage drawn(int(std::ceil(width)), 44, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            // The painter lives in its own block so that it has finished before the image is
            // compared.
            QPainter painter(&drawn);
            SpeechStripView::paintStrip(painter, QPointF(0, 0), width, chart, std::nullopt, false,
                                        Appearance::light);
        }
        QImage alone(drawn.size(), drawn.format());
        alone.fill(Qt::transparent);
        {
            QPainter painter(&alone);
            painter.setRenderHint(QPainter::Antialiasing);
            // The reference holds bars and nothing else, so with these arguments paintStrip must
            // not add a base line or any other mark.
            for (const SpeechStrip::Bar& bar : chart.bars) {
                const QRectF rect(bar.x, SpeechStrip::centreY - bar.height / 2, SpeechStrip::barWidth,
                                  bar.height);
                painter.fillPath(roundedRectanglePath(rect, 1),
                                 (bar.you ? Palette::orange : Palette::others).resolve(Appearance::light));
            }
        }
        // The match is exact, with no tolerance. Where soft edges overlap, filling in turn blends
        // them: two opaque fills at half coverage give 0.75. A faster way of drawing has to keep
        // both that result and the order of the colours.
        EXPECT_EQ(drawn, alone);
    }
}

TEST_F(DesignDrawingTest, TheTwoTeachingDrawingsAndTheSymbolBranch) {
    auto drawn = [](const QString& symbol) {
        QImage image(150, 92, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        TeachingArt::paint(painter, symbol, Qt::black);
        return image;
    };
    // Takes the strongest alpha in a 3 by 3 square, so a stroke may fall a pixel to either side. A
    // result of 0 means that all nine pixels are clear.
    auto inkAround = [](const QImage& image, int x, int y) {
        int most = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                most = std::max(most, image.pixelColor(x + dx, y + dy).alpha());
            }
        }
        return most;
    };
    QImage dictation = drawn("text.cursor");
    EXPECT_GT(inkAround(dictation, 18, 34), 0);  // the innermost arc's start
    EXPECT_GT(inkAround(dictation, 106, 46), 0); // the wave's end
    // The square spans x 108 to 110, which fits between those read for the wave's end (105 to 107)
    // and the field's edge (111 to 113).
    EXPECT_EQ(inkAround(dictation, 109, 46), 0); // nothing between the wave and the field
    EXPECT_GT(inkAround(dictation, 112, 46), 0); // the field's edge
    EXPECT_GT(inkAround(dictation, 137, 60), 0); // the cursor
    QImage video = drawn("video");
    EXPECT_GT(inkAround(video, 16, 40), 0);
    EXPECT_GT(inkAround(video, 138, 47), 0);
    // The dictation drawing has its wave's end here, so this tells the two drawings apart.
    EXPECT_EQ(inkAround(video, 106, 46), 0);
    // Any other name is a symbol at the centre, or nothing.
    QImage glyph = drawn("checkmark");
    EXPECT_EQ(inkAround(glyph, 106, 46), 0);
    // The exact shape of the symbol can vary, so ink near any one of the three points is enough.
    EXPECT_GT(inkAround(glyph, 75, 52) + inkAround(glyph, 72, 55) + inkAround(glyph, 80, 50), 0);
    // Names are matched by case: "Video" does not get the "video" drawing and, having no symbol
    // either, leaves the image untouched.
    QImage unknown = drawn("Video");
    EXPECT_TRUE(unknown.isNull() ||
                std::all_of(unknown.constBits(), unknown.constBits() + unknown.sizeInBytes(),
                            [](uchar byte) { return byte == 0; }));
}

TEST_F(DesignDrawingTest, DaylightPaintDarkensAndFadesIntoThePage) {
    auto painted = [](int hour, Appearance appearance, bool fades) {
        QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        DaylightPaintView::paint(painter, QRectF(0, 0, 400, 200), SidebarSection::home, drawingHour(hour),
                                 fades, appearance);
        return image;
    };
    // The dark appearance multiplies each channel by 1 - overlay: a red of 200 becomes 144 at
    // 22:30 and 116 at 12:30. The tolerance of 2 absorbs rounding.
    for (auto [hour, overlay] : {std::pair{22, 0.28}, std::pair{12, 0.42}}) {
        QColor light = painted(hour, Appearance::light, false).pixelColor(200, 40);
        QColor dark = painted(hour, Appearance::dark, false).pixelColor(200, 40);
        EXPECT_EQ(light.alpha(), 255) << "the picture fills the paint";
        EXPECT_NEAR(dark.red(), light.red() * (1 - overlay), 2) << hour;
        EXPECT_NEAR(dark.blue(), light.blue() * (1 - overlay), 2) << hour;
    }
    QImage plain = painted(12, Appearance::light, false);
    QImage faded = painted(12, Appearance::light, true);
    // Above 45% of the height the picture shows untouched; at the bottom only the page colour.
    EXPECT_TRUE(colorsNear(faded.pixelColor(200, 88), plain.pixelColor(200, 88), 2));
    // The fade starts at row 90 of 200. Row 88 lies just above it, row 150 is a little over
    // halfway through, and row 199 is the last one, almost at the page colour.
    EXPECT_FALSE(colorsNear(faded.pixelColor(200, 150), plain.pixelColor(200, 150), 2));
    EXPECT_TRUE(colorsNear(faded.pixelColor(200, 199), Palette::page.resolve(Appearance::light), 4));
}

TEST_F(DesignDrawingTest, APictureAskedFromSeveralThreadsAtOnceIsDecodedOnceForAllOfThem) {
    // Before any other test asks for this picture, so that the threads race for its first decoding.
    const QString key =
        QString::fromStdString(DaylightPaint::pictureKey(SidebarSection::vocabulary, drawingHour(18)));
    // The vector has its final size before the threads start, so each thread writes to its own
    // element and no reference is moved by growth.
    std::vector<QImage> pictures(4);
    {
        // A jthread joins when destroyed, so the end of this block waits for all four before the
        // pictures are read.
        std::vector<std::jthread> threads;
        for (QImage& picture : pictures) {
            threads.emplace_back([&picture, &key] { picture = DaylightPaintView::picture(key); });
        }
    }
    // One decoding shared by all: the same image data, not equal copies.
    for (const QImage& picture : pictures) {
        ASSERT_FALSE(picture.isNull());
        // Copies of a QImage that share their data have the same cacheKey, while two separate
        // decodings would differ even with equal pixels.
        EXPECT_EQ(picture.cacheKey(), pictures.front().cacheKey());
    }
    EXPECT_EQ(DaylightPaintView::picture(key).cacheKey(), pictures.front().cacheKey());
    EXPECT_EQ(pictures.front().format(), QImage::Format_RGB32);
}

// This asks for the vocabulary picture at hour 18 too, so it has to stay below the thread test,
// which needs that picture's first request. Sections come from allCases, so a new section without
// pictures fails here.
TEST_F(DesignDrawingTest, EveryBandOfEverySectionHasItsPicture) {
    for (SidebarSection::Case section : SidebarSection::allCases) {
        for (int hour : {6, 9, 12, 15, 18, 22}) {
            QString key = QString::fromStdString(DaylightPaint::pictureKey(section, drawingHour(hour)));
            EXPECT_FALSE(DaylightPaintView::picture(key).isNull()) << key.toStdString();
        }
    }
    // An unknown key gives a null image, which is what makes the null checks above meaningful.
    EXPECT_TRUE(DaylightPaintView::picture("Daylight/nowhere").isNull());
}

TEST_F(DesignDrawingTest, TheRuleIsHalfAPointOfGlassEdge) {
    DaylightRule rule;
    rule.resize(50, 1);
    QImage image = renderedWidget(rule);
    int alpha = image.pixelColor(10, 0).alpha();
    int edgeAlpha = Palette::glassEdge.resolve(Appearance::light).alpha();
    // The widget is one pixel high and the line half of that, so the pixel gets about half the
    // edge colour's alpha.
    EXPECT_NEAR(alpha, edgeAlpha / 2, 2);
}

} // namespace
} // namespace tamsel::app
