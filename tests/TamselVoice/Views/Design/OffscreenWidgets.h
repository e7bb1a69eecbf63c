#pragma once

#include <QColor>
#include <QImage>

class QLabel;
class QString;
class QWidget;

namespace platform {
class MainQueue;
class ManualExecutor;
} // namespace platform

namespace tamsel::app::testing {

// The one application of the test run, on Qt's offscreen platform, made on first use.
void ensureOffscreenApplication();
// What `widget` draws, at one pixel per point, over transparency.
QImage renderedWidget(QWidget& widget);
// Channels within `tolerance` of each other (antialiasing and rounding).
bool colorsNear(QColor actual, QColor expected, int tolerance = 3);
// The words a label shows, its markup (line spacing, styles) read as a reader of the screen would.
QString shownText(const QLabel& label);
// Runs Qt's events, `queue` and `executor` until none has work left (ten rounds at most), so what the
// views asked of the state has landed and been drawn.
void settleWidgets(platform::MainQueue& queue, platform::ManualExecutor& executor);
// That the page's scroll area holds its content at the height the content needs, taller than what shows.
void expectScrollHoldsItsContent(const QWidget& page);

} // namespace tamsel::app::testing
