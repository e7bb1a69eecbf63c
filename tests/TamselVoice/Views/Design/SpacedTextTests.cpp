// Line spacing for labels and painted text, offscreen.
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Views/Design/SpacedText.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

#include <cmath>
#include <memory>

#include <QFontMetricsF>
#include <QLabel>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

// The constructor runs before each test body, so the application exists by the time a test asks
// for fonts or makes a label.
class SpacedTextTest : public ::testing::Test {
protected:
    SpacedTextTest() { testing::ensureOffscreenApplication(); }

    // At 400 wide the short texts passed here don't wrap, so their only line breaks are the typed
    // ones.
    static int labelHeight(const QString& text, double lineSpacing) {
        std::unique_ptr<QLabel> label(spacedTextLabel(text, lineSpacing, nullptr));
        label->setFont(Fonts::system(16));
        return label->heightForWidth(400);
    }
};

// A label puts the spacing under its last line too: at 5, two lines gain 10 and one line gains 5.
TEST_F(SpacedTextTest, ALabelGainsTheSpacingBelowEachLineAndShowsItsTextAsTyped) {
    EXPECT_EQ(labelHeight("one\ntwo", 5), labelHeight("one\ntwo", 0) + 10);
    EXPECT_EQ(labelHeight("one", 5), labelHeight("one", 0) + 5);

    // Measured without a label, as tall as the label.
    const QString wrapping = "a line long enough to wrap at a narrow width";
    std::unique_ptr<QLabel> measured(spacedTextLabel(wrapping, 5.5, nullptr));
    measured->setFont(Fonts::system(16));
    // A label's height is a whole number while the measured one may be a fraction, so it is
    // rounded up.
    EXPECT_EQ(measured->heightForWidth(120),
              std::ceil(spacedTextHeight(wrapping, Fonts::system(16), 120, 5.5)));

    std::unique_ptr<QLabel> label(spacedTextLabel("<b>x</b> &amp;  two\nlines", 5, nullptr));
    EXPECT_EQ(testing::shownText(*label), "<b>x</b> &amp;  two\nlines");
}

// Painted text with n lines has n - 1 gaps. One line gains nothing, an empty text is still one
// line tall, and three lines at spacing 4 gain 8.
TEST_F(SpacedTextTest, PaintedTextHasTheSpacingOnlyBetweenItsLines) {
    const QFont font = Fonts::system(14);
    const double line = SpacedTextLayout("one", font, 300, 0).height();
    // The checks below are relative to `line`, so it must first be shown to be a real height.
    EXPECT_GT(line, QFontMetricsF(font).ascent());
    EXPECT_DOUBLE_EQ(SpacedTextLayout("one", font, 300, 4).height(), line);
    EXPECT_DOUBLE_EQ(SpacedTextLayout("", font, 300, 4).height(), line);
    // A width of a few letters breaks the words onto three lines.
    const double narrow = QFontMetricsF(font).horizontalAdvance("gamma") + 2;
    EXPECT_DOUBLE_EQ(SpacedTextLayout("alpha beta gamma", font, narrow, 4).height(), 3 * line + 2 * 4);
}

} // namespace
} // namespace tamsel::app
