#pragma once

#include "Platform/Foundation/Date.h"

class QWidget;

namespace tamsel::app {

// Colours a label's words (or a text field's) to stay legible on the paint at `date`: white (secondary
// at 0.78 unless the contrast is increased) with a soft black shadow over a dark picture, t1 or t2
// otherwise. Applied again when the appearance or the date changes.
struct PaintedWords {
    static void apply(QWidget* label, const platform::Date& date, bool secondary);
};

} // namespace tamsel::app
