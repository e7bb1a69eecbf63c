#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

#include "TamselVoice/Theme/Palette.h"

namespace tamsel::app {

// A plain-text label of the pages in one of the palette's colours, resolved for the parent's appearance;
// store and network text is never read as rich text.
QLabel* pageLabel(const QString& text, const QFont& font, const ThemeColor& colour, QWidget* parent,
                  double opacity = 1);
// A label that keeps to one line, cut with an ellipsis at the right when the width offered is short.
QLabel* elidedPageLabel(const QString& text, const QFont& font, const ThemeColor& colour, QWidget* parent,
                        double opacity = 1);
// A label that shows `whole` when it fits the width it gets and `fallback` (often nothing) when it does
// not; neither is ever cut.
QLabel* wholeOrFallbackLabel(const QString& whole, const QString& fallback, const QFont& font,
                             const ThemeColor& colour, QWidget* parent);

} // namespace tamsel::app
