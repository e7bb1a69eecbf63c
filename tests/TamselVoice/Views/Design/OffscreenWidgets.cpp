/*
 * Gives the widget tests one shared application, renders of widgets, comparisons of colour and
 * text, and a loop that drains pending work. ensureOffscreenApplication has to run before a widget
 * is built. Renders start out transparent, so tests can read alpha as ink.
 */
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTextDocument>
#include <QWidget>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Testing/ManualExecutor.h"

namespace tamsel::app::testing {

void ensureOffscreenApplication() {
    if (QApplication::instance() != nullptr) {
        return;
    }
    // Qt picks its platform while QApplication is constructed, so this must come first.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps using argc and argv after its constructor, so they are static.
    static int argc = 1;
    static char name[] = "tamsel_app_tests";
    static char* argv[] = {name, nullptr};
    // Kept for the whole run: widgets of later tests need it, and destroying it at exit races with
    // static objects.
    new QApplication(argc, argv);
}

QImage renderedWidget(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves pixels that nobody painted at alpha 0.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool colorsNear(QColor actual, QColor expected, int tolerance) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance &&
           std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

QString shownText(const QLabel& label) {
    if (label.textFormat() != Qt::RichText) {
        return label.text();
    }
    // Rich text goes through a document so that tests compare the words without their markup.
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

void settleWidgets(platform::MainQueue& queue, platform::ManualExecutor& executor) {
    // Events can queue work and work can post events, so both repeat until neither has any left.
    // Ten rounds stop work that keeps renewing itself.
    for (int round = 0; round < 10; ++round) {
        QApplication::processEvents();
        if (queue.runUntilIdle() + executor.runAll() == 0) {
            QApplication::processEvents();
            if (queue.runUntilIdle() == 0) {
                return;
            }
        }
    }
}

void expectScrollHoldsItsContent(const QWidget& page) {
    const auto* scroll = page.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The content must overflow the viewport and so scroll, not be squeezed below its minimum
    // height.
    EXPECT_GT(scroll->widget()->height(), scroll->viewport()->height());
    EXPECT_GE(scroll->widget()->height(), scroll->widget()->minimumSizeHint().height());
}

} // namespace tamsel::app::testing
