// A label that keeps its shaped text paints what QLabel paints.
#include "TamselVoice/Views/Design/StaticTextLabel.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "TamselVoice/Theme/Fonts.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app {
namespace {

QImage painted(QLabel& label) {
    QImage image(label.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    label.render(&image);
    return image;
}

TEST(StaticTextLabelTests, PaintsWhatQLabelPaintsAndAgainAfterItsTextOrFontChanges) {
    testing::ensureOffscreenApplication();
    struct Case {
        const char* text;
        QFont font;
        QSize size;
    };
    const Case cases[] = {
        {"12:34", Fonts::system(12.5, QFont::Normal, Fonts::Design::monospaced), {64, 17}},
        {"You", Fonts::system(13, QFont::DemiBold), {300, 18}},
        {"Speaker 2", Fonts::system(13, QFont::DemiBold), {300, 31}},
        // A line wider than the label, and one that wraps into two: the second paints as QLabel does.
        {"A speaker whose name is longer than the label", Fonts::system(13), {90, 18}},
        {"Two\nlines", Fonts::system(13), {200, 40}},
        {"", Fonts::system(13), {50, 18}},
    };
    StaticTextLabel kept;
    for (const Case& example : cases) {
        SCOPED_TRACE(example.text);
        QLabel plain(QString::fromUtf8(example.text));
        plain.setTextFormat(Qt::PlainText);
        plain.setFont(example.font);
        plain.resize(example.size);
        QPalette ink = plain.palette();
        ink.setColor(QPalette::WindowText, QColor(200, 90, 20));
        plain.setPalette(ink);
        // One label through every case: what it shaped for the last text or font is not drawn again.
        kept.setText(plain.text());
        kept.setFont(example.font);
        kept.setPalette(ink);
        kept.resize(example.size);
        if (!plain.text().isEmpty()) {
            QImage blank(example.size, QImage::Format_RGB32);
            blank.fill(Qt::white);
            ASSERT_NE(painted(plain), blank) << "the words must show";
        }
        EXPECT_EQ(painted(kept), painted(plain));
        EXPECT_EQ(painted(kept), painted(plain)) << "painted again";
    }
}

} // namespace
} // namespace tamsel::app
