#pragma once

#include <QColor>
#include <QImage>

class QLabel;
class QString;
class QWidget;

namespace tamsel::app::testing {

// The one application of the test run, on Qt's offscreen platform, made on first use.
void ensureOffscreenApplication();
// What `widget` draws, at one pixel per point, over transparency.
QImage renderedWidget(QWidget& widget);
// Channels within `tolerance` of each other (antialiasing and rounding).
bool colorsNear(QColor actual, QColor expected, int tolerance = 3);
// The words a label shows, its markup (line spacing, styles) read as a reader of the screen would.
QString shownText(const QLabel& label);

} // namespace tamsel::app::testing
